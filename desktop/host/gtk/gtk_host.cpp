#include "desktop/host/gtk/gtk_host.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "desktop/host/gtk/automation.h"
#include "desktop/host/gtk/startup_mark.h"
#include "desktop/host/gtk/window_icon.h"

namespace orvik::host::gtk {

namespace {

constexpr const char* kScheme = "orvik";
constexpr const char* kPageOrigin = "orvik://app/";
constexpr const char* kStartUrl = "orvik://app/index.html";
constexpr const char* kTitle = "Orvik Service GUI";

// Events that arrive before the page's bridge module has loaded wait here.
constexpr const char* kBootstrapScript =
    "window.__orvikBridge = window.__orvikBridge || "
    "{ pending: [], receive(m) { this.pending.push(m); } };";

// Everything that touches GTK runs on the main thread; other threads hand their
// work over through this one function. Sources of equal priority run in the order
// they were added, so answers and events keep their order.
void Dispatch(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Hands one event message to the page's bridge as a function argument: the page
// gets the text as it is, with no script source to build, escape and parse (a
// message can carry a quarter of a megabyte of output). The message's bytes move
// into the argument without a copy; the hub sends only valid UTF-8.
void DeliverToPage(WebKitWebView* view, std::string message) {
  auto* owned = new std::string(std::move(message));
  GVariant* text = g_variant_new_from_data(G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, FALSE,
                                           [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "m", text);
  static constexpr std::string_view kBody = "if (window.__orvikBridge) window.__orvikBridge.receive(m);";
  webkit_web_view_call_async_javascript_function(view, kBody.data(), static_cast<gssize>(kBody.size()),
                                                 g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

class GtkHost : public guiapp::HostServices, public std::enable_shared_from_this<GtkHost> {
 public:
  GtkHost(guiapp::App& app, const OperationTable& table, std::span<const PageAsset> page, WindowOptions options)
      : app_(app), table_(table), page_(page), options_(options), mainThread_(std::this_thread::get_id()) {}

  MaybeError Open();
  void Run();
  int InFlight() const { return inFlight_.load(); }

  // HostServices
  void Publish(const std::string& name, const json& args) override { hub_.Publish(name, args); }
  void PublishText(const std::string& name, const std::string& text) override { hub_.PublishText(name, text); }
  Result<std::string> OpenFileDialog(const guiapp::FileDialogOptions& o) override {
    return onMain<Result<std::string>>([&] { return fileDialog(o, false); });
  }
  Result<std::string> SaveFileDialog(const guiapp::FileDialogOptions& o) override {
    return onMain<Result<std::string>>([&] { return fileDialog(o, true); });
  }
  void WarningDialog(const std::string& title, const std::string& message, const std::string& button) override {
    onMain<int>([&] {
      warningDialog(title, message, button);
      return 0;
    });
  }
  void Quit() override {
    Dispatch([] { gtk_main_quit(); });
  }
  bool PrintsPdf() const override { return true; }
  MaybeError PrintHtmlToPdf(const std::string& html, const std::string& path) override;

  // The way out of the window, shared by its close button and by SIGINT, SIGTERM
  // and SIGHUP.
  // Without a tracked run the window closes. With one, the user is asked; on
  // confirmation the window hides and the process ends once the run has ended,
  // so an update or an erase is never cut off. A signal that comes while the
  // question is open, or while the hidden window waits, ends the process at once.
  void RequestClose(bool bySignal);
  // Whether a second signal ended the process while a run was in progress.
  bool Forced() const { return forced_; }
  // After the main loop: lets the calls still in progress finish and hand over
  // their answers (a run's call still writes its answer after the run has ended),
  // at most `limit`; a signal ends the wait.
  void DrainCalls(std::chrono::milliseconds limit);

 private:
  // Runs `fn` on the main thread and waits for its value.
  template <class T>
  T onMain(const std::function<T()>& fn) {
    if (std::this_thread::get_id() == mainThread_) return fn();
    std::promise<T> done;
    auto result = done.get_future();
    Dispatch([&] { done.set_value(fn()); });
    return result.get();
  }

  Result<std::string> fileDialog(const guiapp::FileDialogOptions& o, bool save);
  void warningDialog(const std::string& title, const std::string& message, const std::string& button);
  void askToClose();
  void closeWhenRunsEnd();
  void subscribePage();
  void onCall(JSCValue* value, WebKitScriptMessageReply* reply);
  void serve(WebKitURISchemeRequest* request);

  static gboolean onCallSignal(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self) {
    static_cast<GtkHost*>(self)->onCall(value, reply);
    return TRUE;
  }

  guiapp::App& app_;
  const OperationTable& table_;
  std::span<const PageAsset> page_;
  WindowOptions options_;
  std::thread::id mainThread_;
  EventHub hub_;
  std::atomic<uint64_t> pageSubscription_{0};  // written on the main thread, read by calls
  uint64_t pageGeneration_ = 0;  // main thread only
  bool domReadyDone_ = false;
  GtkWidget* confirm_ = nullptr;  // the open close question, main thread only
  bool waitingForRuns_ = false;   // hidden, ending when the runs end
  bool forced_ = false;
  bool draining_ = false;  // DrainCalls is waiting
  std::atomic<int> inFlight_{0};
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

void GtkHost::serve(WebKitURISchemeRequest* request) {
  const PageAsset* asset = FindAsset(page_, webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The page lives in static storage for the whole process: no copy, no free.
  GInputStream* stream = g_memory_input_stream_new_from_data(asset->data.data(),
                                                             static_cast<gssize>(asset->data.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->data.size()));
  // The scheme response takes a bare type; parameters such as the charset would
  // make WebKit refuse the script and the style sheet.
  std::string_view mime = asset->mime.substr(0, asset->mime.find(';'));
  webkit_uri_scheme_response_set_content_type(response, std::string(mime).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(PageSecurityPolicy()).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // With headers of its own the response takes its type from them, not from above.
  soup_message_headers_append(headers, "Content-Type", std::string(asset->mime).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void GtkHost::onCall(JSCValue* value, WebKitScriptMessageReply* reply) {
  char* raw = jsc_value_to_string(value);
  std::string body = raw ? raw : "";
  g_free(raw);
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  ++inFlight_;
  auto self = shared_from_this();
  // Each call gets its own thread so a long run never holds up other calls
  // (a cancellation arrives while the operation it cancels is still running).
  // Answers and events reach the page in the order they are dispatched, so a
  // run's answer can leave out the output the page already has from its events.
  std::thread([self, body = std::move(body), context, reply] {
    HandleCallAfterEvents(self->app_, self->table_, body, self->hub_, self->pageSubscription_.load(),
                          [&](BridgeAnswer answer) {
                            Dispatch([self, context, reply, text = std::move(answer.body)] {
                              JSCValue* result = jsc_value_new_string(context, text.c_str());
                              webkit_script_message_reply_return_value(reply, result);
                              g_object_unref(result);
                              webkit_script_message_reply_unref(reply);
                              g_object_unref(context);
                              --self->inFlight_;
                            });
                          });
  }).detach();
}

void GtkHost::subscribePage() {
  // A new document starts with whole texts; messages still queued for the old
  // one are dropped by the generation check.
  if (pageSubscription_) hub_.Unsubscribe(pageSubscription_);
  uint64_t generation = ++pageGeneration_;
  auto self = shared_from_this();
  pageSubscription_ = hub_.Subscribe([self, generation](std::string message) {
    Dispatch([self, generation, message = std::move(message)] {
      if (generation != self->pageGeneration_ || !self->view_) return;
      DeliverToPage(self->view_, std::move(message));
    });
  });
}

Result<std::string> GtkHost::fileDialog(const guiapp::FileDialogOptions& o, bool save) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      o.title.c_str(), GTK_WINDOW(window_), save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  if (!o.defaultDirectory.empty()) gtk_file_chooser_set_current_folder(chooser, o.defaultDirectory.c_str());
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!o.defaultFilename.empty()) gtk_file_chooser_set_current_name(chooser, o.defaultFilename.c_str());
  }
  for (const auto& f : o.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.displayName.c_str());
    for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  std::string chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    char* name = gtk_file_chooser_get_filename(chooser);
    if (name) chosen = name;
    g_free(name);
  }
  g_object_unref(native);
  return chosen;
}

namespace {

// One report printed to a PDF file: an offscreen view of its own (the page's view
// and its scheme are not involved), printed once the HTML has loaded, with GTK's
// print-to-file settings so that no dialog opens. Lives until the print ends.
struct PdfJob {
  std::string uri;
  std::shared_ptr<std::promise<MaybeError>> done;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool printing = false;
  bool answered = false;

  void finish(MaybeError result) {
    if (!answered) {
      answered = true;
      done->set_value(std::move(result));
    }
    // Not inside the view's own signal: the window goes once the handler returned.
    Dispatch([this] {
      gtk_widget_destroy(window);
      delete this;
    });
  }

  void print() {
    printing = true;
    WebKitPrintOperation* op = webkit_print_operation_new(view);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    webkit_print_operation_set_print_settings(op, settings);
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_paper_size_and_default_margins(page, a4);
    webkit_print_operation_set_page_setup(op, page);
    g_object_unref(page);
    gtk_paper_size_free(a4);
    g_object_unref(settings);
    g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer self) {
                       static_cast<PdfJob*>(self)->answerOnly(Error{error ? error->message : "printing failed"});
                     }),
                     this);
    g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer self) {
                       static_cast<PdfJob*>(self)->finish(std::nullopt);
                       g_object_unref(op);
                     }),
                     this);
    webkit_print_operation_print(op);
  }

  // "failed" comes before "finished": the error is the answer, "finished" ends the job.
  void answerOnly(MaybeError result) {
    if (answered) return;
    answered = true;
    done->set_value(std::move(result));
  }
};

}  // namespace

MaybeError GtkHost::PrintHtmlToPdf(const std::string& html, const std::string& path) {
  auto done = std::make_shared<std::promise<MaybeError>>();
  auto answer = done->get_future();
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return Error{"not a file path: " + path};
  auto* job = new PdfJob{uri, done};
  g_free(uri);
  Dispatch([job, html] {
    job->window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(job->window), 900, 1200);
    WebKitSettings* settings = webkit_settings_new();
    // The report has no script of its own.
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    job->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(job->window), GTK_WIDGET(job->view));
    g_signal_connect(job->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       auto* j = static_cast<PdfJob*>(self);
                       if (event == WEBKIT_LOAD_FINISHED && !j->printing) j->print();
                     }),
                     job);
    g_signal_connect(job->view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) -> gboolean {
                       auto* j = static_cast<PdfJob*>(self);
                       if (!j->printing) {
                         j->printing = true;
                         j->finish(Error{std::string("the report did not load: ") + (error ? error->message : "")});
                       }
                       return TRUE;
                     }),
                     job);
    gtk_widget_show_all(job->window);
    webkit_web_view_load_html(job->view, html.c_str(), "about:blank");
  });
  // A print that never ends must not hold the call forever; the job then still
  // ends on its own and answers nobody.
  if (answer.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    return Error{"printing the report did not finish"};
  }
  return answer.get();
}

void GtkHost::warningDialog(const std::string& title, const std::string& message, const std::string& button) {
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), button.c_str(), GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void GtkHost::RequestClose(bool bySignal) {
  if (draining_) {
    forced_ = forced_ || app_.HasActiveRun();
    draining_ = false;
    return;
  }
  if (bySignal && (confirm_ || waitingForRuns_)) {
    forced_ = app_.HasActiveRun();
    gtk_main_quit();
    return;
  }
  if (confirm_ || waitingForRuns_) return;
  if (!app_.HasActiveRun()) {
    if (window_) gtk_widget_destroy(window_);  // "destroy" ends the main loop
    return;
  }
  askToClose();
}

void GtkHost::askToClose() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
  confirm_ = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                    "%s",
                                    "A firmware update, erase, decommission or bundle sync run is still in progress.");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(confirm_), "%s",
      "If you close the window, the run goes on to its end and the application quits when it has finished; "
      "its result is not shown. Close the window?");
  gtk_window_set_title(GTK_WINDOW(confirm_), "Run in progress");
  gtk_dialog_add_button(GTK_DIALOG(confirm_), "_Keep Open", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(confirm_), "_Close Window", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(confirm_), GTK_RESPONSE_CANCEL);
  // Answered asynchronously, so that a signal can still end the process while
  // the question is open.
  g_signal_connect(confirm_, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     host->confirm_ = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) host->closeWhenRunsEnd();
                   }),
                   this);
  gtk_widget_show_all(confirm_);
}

void GtkHost::DrainCalls(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  draining_ = true;
  // The main context still runs the answers' hand-over and the signal sources.
  while (draining_ && InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  draining_ = false;
}

void GtkHost::closeWhenRunsEnd() {
  waitingForRuns_ = true;
  if (window_) gtk_widget_hide(window_);
  std::fprintf(stderr, "The window is closed; the application ends when the run in progress has finished.\n");
  std::fflush(stderr);
  g_timeout_add(
      250,
      [](gpointer self) -> gboolean {
        auto* host = static_cast<GtkHost*>(self);
        if (host->app_.HasActiveRun()) return G_SOURCE_CONTINUE;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      this);
}

MaybeError GtkHost::Open() {
  std::string dataDir = std::string(g_get_user_data_dir()) + "/orvik-service-gui";
  std::string cacheDir = std::string(g_get_user_cache_dir()) + "/orvik-service-gui";
  // localStorage lives in the data directory, so the tour and the wizard's
  // remembered values survive a restart.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(
      context, kScheme,
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkHost*>(self)->serve(request); }, this,
      nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "guiapp", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::guiapp", G_CALLBACK(onCallSignal), this);
  InstallStartupMark(content);
  WebKitUserScript* bootstrap =
      webkit_user_script_new(kBootstrapScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bootstrap);
  webkit_user_script_unref(bootstrap);

  WebKitSettings* settings = webkit_settings_new();
#ifdef ORVIK_DEVTOOLS
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The page is forms and text: drawn in the web process without compositing
  // layers. With accelerated compositing every scrolling box and overlay keeps
  // tiles of its own (on machines without a GPU through a software GL); that
  // doubled the web process's memory once idle (docs/performance.md, start-up).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  if (options_.automation) AllowAutomation(context, view_);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  GdkRGBA background{18 / 255.0, 24 / 255.0, 38 / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &background);

  // The view shows the embedded page and nothing else: links, redirects and
  // new windows towards anything else are refused.
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                       WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       if (!uri || !g_str_has_prefix(uri, kPageOrigin)) {
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                       }
                     }
                     return FALSE;
                   }),
                   nullptr);
#ifndef ORVIK_DEVTOOLS
  // The default menu offers Reload, Back and Forward, which would throw away the page's state.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean { return TRUE; }),
                   nullptr);
#endif
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* host = static_cast<GtkHost*>(self);
                     if (event == WEBKIT_LOAD_COMMITTED) host->subscribePage();
                     if (event == WEBKIT_LOAD_FINISHED && !host->domReadyDone_) {
                       host->domReadyDone_ = true;
                       // Outside the signal handler: DomReady may run a modal dialog.
                       auto keep = host->shared_from_this();
                       Dispatch([keep] { keep->app_.DomReady(); });
                     }
                   }),
                   this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), kTitle);
  gtk_window_set_default_size(GTK_WINDOW(window_), 1024, 768);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: rgb(18, 24, 38); }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* host = static_cast<GtkHost*>(self);
                     // Closing during a tracked run would cut the tool off mid-flash.
                     if (!host->app_.HasActiveRun() && !host->confirm_ && !host->waitingForRuns_) return FALSE;
                     host->RequestClose(false);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<GtkHost*>(self)->view_ = nullptr;
                     static_cast<GtkHost*>(self)->window_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  auto closeOnSignal = +[](gpointer self) -> gboolean {
    static_cast<GtkHost*>(self)->RequestClose(true);
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGINT, closeOnSignal, this);
  g_unix_signal_add(SIGTERM, closeOnSignal, this);
  // A closed terminal or SSH session: the window may well still be on a screen.
  g_unix_signal_add(SIGHUP, closeOnSignal, this);
  return std::nullopt;
}

void GtkHost::Run() {
  // Starting the web process is the longest step of the start-up: the load goes
  // first, so the process starts while the window is being mapped. The document
  // goes with the load request (at the page's own address, so every file after
  // it comes through the scheme as before): fetched through the scheme handler it
  // cost the first frame a round trip between the processes. Its security policy,
  // which the scheme sends as a header, is then a <meta> element of the document.
  const PageAsset* index = FindAsset(page_, "index.html");
  std::optional<std::string> document = index ? DocumentWithSecurityPolicy(index->data) : std::nullopt;
  if (document) {
    webkit_web_view_load_html(view_, document->c_str(), kStartUrl);
  } else {
    webkit_web_view_load_uri(view_, kStartUrl);
  }
  gtk_widget_show_all(window_);
  // The icon is not needed for the first frame: it is drawn once the web process
  // has started and the main loop is idle.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer self) -> gboolean {
        auto* host = static_cast<GtkHost*>(self);
        if (host->window_) SetWindowIcon(GTK_WINDOW(host->window_));
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
}

}  // namespace

MaybeError RunWindow(guiapp::App& app, const OperationTable& table, std::span<const PageAsset> page, int& argc,
                     char**& argv, WindowOptions options) {
  if (!options.automation) CloseInspectorServer();
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    return Error{display && *display ? std::string("cannot open display ") + display
                                     : std::string("cannot open a display: DISPLAY is not set")};
  }
  auto host = std::make_shared<GtkHost>(app, table, page, options);
  if (auto err = host->Open()) return err;
  app.Startup(host);  // before the page loads: enters the working directory, checks the tool
  host->Run();
  // Stops previews, queries and account actions; tracked runs have ended here,
  // unless a second signal forced the end.
  app.Shutdown();
  if (!host->Forced()) host->DrainCalls(std::chrono::seconds(30));
  if (host->Forced()) {
    std::fprintf(stderr, "Quitting while a run is in progress: the tool is left without the application.\n");
  }
  if (host->InFlight() > 0 || app.HasActiveRun()) {
    // Calls still running use the App that would be destroyed on return.
    std::fflush(nullptr);
    std::_Exit(host->Forced() ? 130 : 0);
  }
  return std::nullopt;
}

}  // namespace orvik::host::gtk
