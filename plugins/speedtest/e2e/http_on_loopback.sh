#!/usr/bin/env bash
# The web-page test end to end on a network namespace of its own that has
# only its loopback: a DNS server (dnsmasq) answering the sites' names, web
# servers of different speeds (one that accepts and never answers), a
# closed port, a name that does not resolve, the back-office emulator, and
# the host running the test with three own addresses (one with a user
# part). Every server is waited for first. The emulator's log must hold one
# setHttpInfo record per site with the expected facts (the silent site and
# the closed port as failed ones).
#   http_on_loopback.sh BIN_DIR APP_BUILD_DIR [--shots DIR]
# Needs root (unshare -n -m) and dnsmasq; exits 77 (skipped) without them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
netlab=$(cd "$here/../../.." && pwd)/tests/netlab/netlab.sh
bin=$(realpath "$1"); appbuild=$(realpath "$2"); shift 2
shots=""
[[ ${1:-} == --shots ]] && shots=$(realpath -m "$2")
if [[ $(id -u) -ne 0 ]] || ! unshare -n -m true 2>/dev/null || ! command -v dnsmasq >/dev/null; then
    echo "web-page test end to end: needs root and network namespaces, skipped"
    exit 77
fi
if [[ -z ${E2E_INSIDE:-} ]]; then
    exec env E2E_INSIDE=1 unshare -n -m --propagation private bash "$0" "$bin" "$appbuild" ${shots:+--shots "$shots"}
fi

unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy
ip link set lo up
work=$(mktemp -d /tmp/zeva-httptest-e2e.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; [[ -n ${E2E_KEEP:-} ]] || rm -rf "$work"; }
trap cleanup EXIT
app=$work/app
mkdir -p "$app/ProvincePlug" "$work/run" "$work/shots" "$work/www"
chmod 700 "$work/run"
export ZEVA_APP_DIR=$app/ ZEVA_REGISTRY_DIR=$work/registry XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
cp "$appbuild/ProvincePlug/ZEVAPlug_SpeedTest.so" "$app/ProvincePlug/"
echo "<html><body>zeva</body></html>" > "$work/www/index.html"

# Port 18081 answers at once, 18082 after 1.5 s, 18083 accepts and never answers.
python3 - "$work/www" <<'PY' &
import http.server, socketserver, sys, threading, time, functools, socket
root = sys.argv[1]
class Slow(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        time.sleep(1.5)
        super().do_GET()
    def log_message(self, *a): pass
class Fast(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
for port, handler in ((18081, Fast), (18082, Slow)):
    srv = socketserver.ThreadingTCPServer(("127.0.0.1", port), functools.partial(handler, directory=root))
    srv.daemon_threads = True
    threading.Thread(target=srv.serve_forever, daemon=True).start()
silent = socket.socket(); silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
silent.bind(("127.0.0.1", 18083)); silent.listen(64)
held = []
while True:
    conn, _ = silent.accept(); held.append(conn)
PY
pids+=($!)
# The names are the bed's own: its resolver is this namespace's dnsmasq,
# seen through a resolv.conf mounted over the machine's in this mount namespace.
echo "nameserver 127.0.0.1" > "$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf
dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --user=root \
    --listen-address=127.0.0.1 --bind-interfaces --port=53 --local=/zeva.test/ \
    --address=/fast.zeva.test/127.0.0.1 --address=/slow.zeva.test/127.0.0.1 --address=/silent.zeva.test/127.0.0.1 &
pids+=($!)
"$bin/zeva-backoffice" --port 0 --port-file "$work/port" --log "$work/requests.jsonl" --quiet &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
[[ -s $work/port ]] || { echo "zeva-backoffice did not start" >&2; exit 1; }
service="http://127.0.0.1:$(cat "$work/port")/kelv/BService.ws"
# Nothing is tested before every server and the names answer.
"$netlab" wait http "$service"
"$netlab" wait http http://127.0.0.1:18081/index.html
"$netlab" wait tcp 127.0.0.1 18082
"$netlab" wait tcp 127.0.0.1 18083
for name in fast slow silent; do "$netlab" wait dns "$name.zeva.test" 127.0.0.1; done
"$bin/zeva-cfg" set "$app/Config.dat" Server ServiceURL "$service"
sites=("fast.zeva.test:18081/index.html" "slow.zeva.test:18082/index.html" "silent.zeva.test:18083/"
       "127.0.0.1:18084/" "nowhere.zeva.test:18081/" "127.0.0.1:18081/")
for s in "${sites[@]}"; do "$bin/zeva-cfg" set "$app/SpeedTest.dat" Http "$s" 1; done

cat > "$work/script.txt" <<SCRIPT
open ZEVAPlug_SpeedTest.so
wait 14078 *
click 14008
type 14026 http://fast.zeva.test:18081/index.html
click 14027
type 14026 http://127.0.0.1:18082/
click 14027
type 14026 http://user:pass@fast.zeva.test:18081/
click 14027
shot $work/shots/speedtest-http-idle.png
click 14018
wait 1091 网页测速完成 120
run 2
shot $work/shots/speedtest-http-finished.png
click 14017
shot $work/shots/speedtest-http-report.png
close
SCRIPT
"$bin/ZEVAClient" --timeout 180 --script "$work/script.txt" > "$work/host.log" 2>&1 || {
    echo "the host script failed:" >&2; cat "$work/host.log" >&2; exit 1; }

upload=$(grep '"operation":"setHttpInfo"' "$work/requests.jsonl" | tail -1 || true)
[[ -n $upload ]] || { echo "the emulator received no setHttpInfo" >&2; cat "$work/requests.jsonl" >&2; exit 1; }
python3 - "$upload" <<'PY'
import json, re, sys
payload = json.dumps(json.loads(sys.argv[1]))
payload = payload.replace("\\t", "").replace("\\n", "")
records = re.findall(r"<Http>(.*?)</Http>", payload)
def field(r, name):
    m = re.search("<%s>(.*?)</%s>" % (name, name), r)
    return m.group(1) if m else None
expected = {  # Url: Result, DNSIp
    "fast.zeva.test:18081/index.html": ("1", "127.0.0.1"),
    "slow.zeva.test:18082/index.html": ("1", "127.0.0.1"),
    "silent.zeva.test:18083/": ("0", ""),  # connected, never answered: no answer
    "127.0.0.1:18084/": ("0", ""),
    "nowhere.zeva.test:18081/": ("0", ""),
    "127.0.0.1:18081/": ("1", "127.0.0.1"),
    "http://fast.zeva.test:18081/index.html": ("1", "127.0.0.1"),
    "http://127.0.0.1:18082/": ("1", "127.0.0.1"),
    "http://user:pass@fast.zeva.test:18081/": ("1", "127.0.0.1"),  # the host after the user part
}
seen = {field(r, "Url"): r for r in records}
bad = []
if len(records) != len(expected): bad.append("%d records" % len(records))
for url, (result, ip) in expected.items():
    r = seen.get(url)
    if r is None:
        bad.append("no record of " + url); continue
    facts = {k: field(r, k) for k in ("Result", "DNSIp", "DNSTimeDelay", "TCPTimeDelay", "HTTPTimeDelay")}
    print(url, facts)
    if facts["Result"] != result or facts["DNSIp"] != ip: bad.append(url + ": " + str(facts))
    if result == "1" and (facts["DNSTimeDelay"] in ("", "0") or facts["TCPTimeDelay"] in ("", "0")):
        bad.append(url + " without look-up or connection time: " + str(facts))
if bad:
    print("\n".join(bad), file=sys.stderr); sys.exit(1)
print("setHttpInfo: %d records as expected" % len(records))
PY
if [[ -n $shots ]]; then mkdir -p "$shots" && cp "$work/shots"/*.png "$shots"/; fi
