#!/usr/bin/env bash
# bench/run download: download_run of a ~1 GiB snapshot archive (the result
# set of one run) from a local nginx, against `curl -o` + `tar -xf` of the
# same archive from the same server. Prints each round's times; the last line
# is the ratio ours / anchor (medians).
#   ROUNDS        rounds (default 5; small size 1)
#   DOWNLOAD_MIB  archive size in MiB (default 1024; small size 16)
set -euo pipefail
root="${VASKOR_ROOT:?}"
build="${VASKOR_BUILD:?}"
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  rounds="${ROUNDS:-1}" mib="${DOWNLOAD_MIB:-16}"
else
  rounds="${ROUNDS:-5}" mib="${DOWNLOAD_MIB:-1024}"
fi
data="$root/bench/data/download/${mib}MiB"
mkdir -p "$data"
python3 "$root/bench/download/make_data.py" "$data" "$mib"
archive="$data/model.tar"

run_id="vkr-0123456789abcdef"
snapshot="snap_01HZX3K4M5N6P7Q8R9S0T1V2W3"
work="$(mktemp -d "$root/bench/data/download-run-XXXXXX")"
# nginx runs unprivileged: as the calling user, or as nobody when that is
# root. When nobody cannot reach the checkout (one in root's home), the
# server's folder and a copy of the archive go to the temporary folder.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if ! "${as_user[@]}" test -r "$archive"; then
    rmdir "$work"
    work="$(mktemp -d)"
    cp "$archive" "$work/model.tar"
    archive="$work/model.tar"
  fi
fi
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
cat > "$work/run.json" <<JSON
{"data":{"run_id":"$run_id","sim_id":{"account_id":"12345678","chid":"model"},"open_time":"2024-01-02T03:04:05Z","open":false,"version":1,"manual_upload":false,"running":{"present":false},"stored":{"present":true},"run_params":{"instance_type":"m4.large","model":"model","fds_version":"6.8.0","core_count":2,"mem_gb":4}}}
JSON
printf '{"data":"%s"}' "$snapshot" > "$work/snapshot.json"
cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    location = /v5/runs/$run_id { default_type application/json; alias $work/run.json; }
    location = /v5/runs/$run_id/snapshots/latest/id { default_type application/json; alias $work/snapshot.json; }
    location = /v5/runs/$run_id/snapshots/$snapshot { default_type application/x-tar; alias $archive; }
  }
}
CONF
chmod 755 "$work"
[ "${#as_user[@]}" -eq 0 ] || chown -R 65534:65534 "$work/nginx"
"${as_user[@]}" nginx -p "$work/nginx" -e "$work/nginx/logs/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -sf "http://127.0.0.1:$port/v5/runs/$run_id" >/dev/null && break
  sleep 0.1
done
curl -sf "http://127.0.0.1:$port/v5/runs/$run_id" >/dev/null || { cat "$work/nginx/logs/error.log" >&2; exit 1; }

base="http://127.0.0.1:$port/v5"
archive_url="$base/runs/$run_id/snapshots/$snapshot"
size=$(stat -c %s "$archive")
echo "archive: $((size / 1048576)) MiB, $(tar -tf "$archive" | wc -l) entries; $rounds rounds"

ours=()
anchor=()
for round in $(seq "$rounds"); do
  rm -rf "$work/ours" "$work/anchor"; mkdir -p "$work/ours" "$work/anchor"; sync
  t=$("$build/bench/download/download_bench" "$base" "$run_id" "$work/ours" 2>"$work/ours.err" | tail -n 1) || { tail -5 "$work/ours.err" >&2; exit 1; }
  ours+=("$t")
  rm -rf "$work/ours"; mkdir -p "$work/anchor"; sync
  start=$(date +%s.%N)
  curl -s -o "$work/anchor/snapshot.tar" "$archive_url"
  tar -xf "$work/anchor/snapshot.tar" -C "$work/anchor"
  end=$(date +%s.%N)
  a=$(python3 -c "print(f'{$end - $start:.3f}')")
  anchor+=("$a")
  rm -rf "$work/anchor"
  echo "round $round: download_run ${t}s ($(grep -a 'over' "$work/ours.err" | tail -n 1)), curl+tar ${a}s"
done
python3 - "${ours[*]}" "${anchor[*]}" <<'PY'
import statistics, sys
ours = [float(x) for x in sys.argv[1].split()]
anchor = [float(x) for x in sys.argv[2].split()]
o, a = statistics.median(ours), statistics.median(anchor)
print(f"median download_run {o:.3f}s, curl -o + tar -xf {a:.3f}s")
print(f"ratio download_run/curl+tar: {o / a:.3f}")
PY
