#include "internal/service/rceditor/rc_template.h"

namespace orvik::rceditor {

// Every setting is followed by the comments that document it, one comment per
// line: the editor shows the comments after a setting as that setting's hint.
// The metadata attributes (type, options, min, max, maxlength, default, func,
// required, ref, tag, option_path) drive the form and are dropped on save.
const std::string_view kRcTemplate = R"RCXML(<?xml version="1.0" encoding="UTF-8"?>
<OrvikServiceConfig xmlns="ridorivo">
    <Description>
        <!-- This file holds the settings of the ridorivo service tool. -->
        <!-- To use it, copy it into the directory of the tool or into the home directory of the user. -->
        <!-- The file must be named orviksvcrc.xml in either place. -->
        <!-- The tool reads the copy in its own directory first and the copy in the home directory second. -->
    </Description>
    <GlobalCfg>
        <JournalLevel type="int" options="0,1,2,3,4,5,6" default="0"></JournalLevel>
        <!-- Journal level of the tool; empty means 0. -->
        <!-- Levels: 0 silent, 1 fatal, 2 error, 3 warning, 4 information, 5 debug, 6 verbose. -->
        <JournalPath type="string" maxlength="512" func="CheckFilePath"></JournalPath>
        <!-- Folder for the journal of the tool; empty means the directory of the tool executable. -->
        <UdpTimeout type="int" min="1" max="240" maxlength="4" default="240"></UdpTimeout>
        <!-- Timeout in seconds for checking a UDP connection, from 1 to 240 inclusive; empty means 240. -->
        <ThreadCount type="int" maxlength="3" default="50"></ThreadCount>
        <!-- Number of threads for out-of-band (OOB) work on many systems at once; empty means 50. -->
        <MultiRetryCount type="int" maxlength="2" default="2"></MultiRetryCount>
        <!-- Number of retries for out-of-band (OOB) work on many systems at once; empty means 2. -->
        <Ipv6FileNameSwitch type="int" options="0,1" default="0"></Ipv6FileNameSwitch>
        <!-- 1 replaces each ":" by "-" in file names that contain an IPv6 address; empty means 0. -->
        <Proxy type="string" maxlength="512" func="CheckProxy"></Proxy>
        <!-- Proxy for connections to the repository URLs, that is the Kelmaran repository server and the ORVIK_SERVER server. -->
        <!-- Form: protocol://[username:password@]ip[:port] with the protocol one of https, socks4, socks4a, socks5, socks5h. -->
        <!-- The username and the password must be URL-encoded; ip may be an address or a host name. -->
        <!-- Example: socks5://user:password@127.0.0.1:1080 -->
        <!-- Empty means no proxy. -->
        <DestinationFolder type="string" maxlength="512" default="\\kelmaran\\ridorivo_RemoteFile\\" func="CheckFilePath">\\kelmaran\\ridorivo_RemoteFile\\</DestinationFolder>
        <!-- Folder under the home directory of the remote machine that receives the files for remote execution. -->
        <!-- The folder must survive a reboot of the remote machine; the default is \kelmaran\ridorivo_RemoteFile\ -->
        <MaxUploadSpeed type="string" maxlength="5" default="1000"></MaxUploadSpeed>
        <!-- Maximum curl upload speed in Mbit/s for uploading firmware files in multi-node mode; empty means 1000. -->
    </GlobalCfg>
    <BmcCfg>
        <HttpsPort type="int" min="80" max="49151" maxlength="5" default="443" func="CheckHttpsPort"></HttpsPort>
        <!-- HTTPS port of the BMC of the managed systems; empty means 443. -->
    </BmcCfg>
    <CommandCfg>
        <UpdateCommon>
            <BiosPreserveSetting type="int" options="0,1" default="1"></BiosPreserveSetting>
            <!-- Whether a BIOS update keeps the BIOS configuration: 0 do not preserve, 1 preserve; empty means 1. -->
            <BmcPreserveSetting type="int" options="0,1" default="1"></BmcPreserveSetting>
            <!-- Whether a BMC update keeps the BMC configuration: 0 do not preserve, 1 preserve; empty means 1. -->
            <RepositorySourceId type="int" options="0,1,2" default="2" ref="RepoSource" option_path="Source:Option"></RepositorySourceId>
            <!-- Where firmware for updates comes from: 0 Kelmaran Gitea Server, 1 self-hosted proxy server, 2 mirror file. -->
            <!-- With source 0 the username, the password and the URL of that source must be set; empty means 2. -->
        </UpdateCommon>
        <RemoteUpdate>
            <RequireAllBladeCredentials type="int" options="0,1" default="0"></RequireAllBladeCredentials>
            <!-- Whether the command RemoteUpdate needs the credentials of every installed blade of the managed CMM: 0 false, 1 true; empty means 0. -->
            <RebootWaitTime type="int" maxlength="4" default="300">300</RebootWaitTime>
            <!-- Seconds to wait after the remote machine reboots; empty means 300. -->
        </RemoteUpdate>
        <LocalUpdate>
            <MaxRerunCount type="int" maxlength="2" default="3" required="1">3</MaxRerunCount>
            <!-- Maximum number of reruns of a task that is in rerun state. -->
        </LocalUpdate>
        <SecureErase>
            <PostTimeout type="int" maxlength="4" default="1800">1800</PostTimeout>
            <!-- Timeout in seconds for polling POST completion while a hard disk is erased; empty means 1800. -->
            <!-- Set it according to the real erase time of the disks. -->
        </SecureErase>
    </CommandCfg>
    <RepositoryCfg tag="RepoSource">
        <Source>
            <Option ID="0" name="gitea">
                <URL type="string" maxlength="512"></URL>
                <!-- Repository URL for firmware updates; empty means the Kelmaran repository server https://gitea.kelmaran.example/ridorivo -->
                <Service type="string" maxlength="512"></Service>
                <!-- Service name for firmware updates; empty uses the default service name. -->
                <Username type="string" maxlength="64" func="CheckUsername"></Username>
                <!-- Username for the repository; it must end with _script; empty uses the default username. -->
                <Password type="string" maxlength="64"></Password>
                <!-- Password for the repository; empty uses the default password. -->
            </Option>
            <Option ID="1" name="backend proxy server">
                <URL type="string" maxlength="512"></URL>
                <!-- URL of the self-hosted backend proxy server for firmware updates. -->
            </Option>
            <Option ID="2" name="mirror">
                <FilePath type="string" maxlength="512" default="mirror.zip" func="CheckFilePath"></FilePath>
                <!-- Path of the mirror file for firmware updates. -->
            </Option>
        </Source>
    </RepositoryCfg>
    <RecordTargetCfg>
        <RecordFolderPath type="string" maxlength="512" default="" func="CheckFilePath"></RecordFolderPath>
        <!-- Path for record target files; it must be a local storage path. -->
    </RecordTargetCfg>
</OrvikServiceConfig>
)RCXML";

}  // namespace orvik::rceditor
