#!/usr/bin/env bash
# The desktop window prints an erasure certificate to PDF itself, under Xvfb.
#   tests/e2e/desktop_report_pdf.sh BUILD_DIR [OUT_DIR]
# The harness (build/e2e-tools/desktop-run-harness) is the real window and facade;
# it lists the disks of three systems, erases them with the last disk failing,
# reads the run's record and exports its certificate as a PDF, then quits.
# pdftotext must find in the PDF every serial number of the disk lists, the
# record's fingerprint as History shows it, the operator and the totals; the
# second export to the same file is refused without overwrite.
# Runs itself in a display and a session bus of its own (x_session.sh).
# ORVIK_KEEP=1 keeps the temporary workspace (answers, disk lists, PDF) for a look.
set -euo pipefail

build=$(cd "${1:?usage: desktop_report_pdf.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$build/desktop-report-pdf}
source "$(dirname "$0")/x_session.sh"
in_x_session "$0" "$build" "$out"

harness=$build/e2e-tools/desktop-run-harness
sim=$build/sim/ridorivo
mkdir -p "$out"
work=$(mktemp -d /tmp/orvik-report-pdf-XXXXXX)
pid=
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  [[ -n "${ORVIK_KEEP:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/ws/out" "$work/home"
cp "$sim" "$work/ws/ridorivo"
chmod 0755 "$work/ws/ridorivo"
echo "se-partial,se-step-ms=1" >"$work/ws/ridorivo-sim.scenario"
printf '10.0.0.1 admin pw1\n10.0.0.2 admin pw2\n10.0.0.3 admin pw3\n' >"$work/ws/systems.txt"
pdf=$work/certificate.pdf
list='"isSingle":false,"systemList":"systems.txt","diskListFile":"out/disks.json"'
export_call='{"op":"ExportRunReport","args":[{"id":"{historyId}","format":"pdf","path":"'"$pdf"'","operatorName":"Ana Tech","organisation":"Orvik Lab"}]}'
calls='[
  {"op":"RunSecureErase","args":[{'"$list"',"isEraseAction":false,"isOverwrite":true}]},
  {"op":"RunSecureErase","args":[{'"$list"',"isEraseAction":true}]},
  {"op":"GetRunRecord","args":["{historyId}"]},
  '"$export_call"',
  '"$export_call"'
]'
(cd "$work/ws" && HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
  XDG_STATE_HOME="$work/home/state" exec "$harness" "$calls" "$work/answers.jsonl") >"$work/app.log" 2>&1 &
pid=$!
for ((i = 0; i < 600; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "the window did not quit after its calls"
rc=0
wait "$pid" || rc=$?
pid=
((rc == 0)) || fail "the window ended with status $rc"
[[ -f "$work/answers.jsonl" ]] || fail "no answers"

answer() { sed -n "${1}p" "$work/answers.jsonl"; }
answer 2 | grep -q '"ok":false' || fail "the erase with a failed disk did not fail: $(answer 2)"
fingerprint=$(answer 3 | grep -o '"fingerprint":"[0-9a-f]*"' | cut -d'"' -f4)
[[ ${#fingerprint} -eq 64 ]] || fail "the record has no fingerprint: $(answer 3)"
answer 4 | grep -q '"ok":true' || fail "the PDF export failed: $(answer 4)"
answer 5 | grep -q '"exists":true' || fail "the second export did not refuse to replace the file: $(answer 5)"
echo "ok - the window printed the certificate; a second export is refused without overwrite"

head -c 4 "$pdf" | grep -q '%PDF' || fail "the certificate is not a PDF"
text=$(pdftotext -layout "$pdf" -)
serials=$(grep -ho '"SN": *"[^"]*"' "$work"/ws/out/disks.json.* | cut -d'"' -f4)
[[ $(wc -l <<<"$serials") -eq 6 ]] || fail "expected 6 disks in the disk lists, found: $serials"
for sn in $serials; do
  grep -q -- "$sn" <<<"$text" || fail "the PDF lacks the serial number $sn"
done
# A long fingerprint may wrap: compare without white space.
tr -d ' \n' <<<"$text" | grep -q "$fingerprint" || fail "the PDF lacks the fingerprint $fingerprint"
# pdftotext gives the "fi" of "certificate" as one ligature.
for want in "Secure erase cert" "Ana Tech" "Orvik Lab" "Disks erased" "Not attempted"; do
  grep -q "$want" <<<"$text" || fail "the PDF lacks \"$want\""
done
cp "$pdf" "$out/certificate.pdf"
echo "ok - pdftotext finds the 6 serial numbers, the fingerprint, the operator and the totals"
echo "2 passed, 0 failed"
