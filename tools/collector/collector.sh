#!/usr/bin/env bash
# The analytics collector made of existing parts, run privately on loopback in one folder:
# ClickHouse (the events table) behind nginx, which accepts only gzipped `POST /events` and
# forwards each body to ClickHouse as one fixed INSERT with the insert user's credentials.
#
#   tools/collector/collector.sh start DIR   start both (a new DIR is set up first)
#   tools/collector/collector.sh stop DIR    stop both; the data stays in DIR for the next start
#   tools/collector/collector.sh env DIR     print the addresses again
#   tools/collector/collector.sh url DIR     print only the address the game sends to
#   tools/collector/collector.sh clickhouse DIR   print only the report's ClickHouse address
#   tools/collector/collector.sh credentials DIR  print the file with the report user's password
#
# `start` prints these lines, also kept in DIR/collector.env (readable by its owner only):
#   ANALYTICS_URL=http://127.0.0.1:PORT/events            the address for "analytics_url"
#   ANALYTICS_TLS_URL=https://127.0.0.1:PORT/events       the same over HTTPS, with a certificate
#   COLLECTOR_CA=DIR/nginx/cert.pem                        made for 127.0.0.1 (for "ca_bundle")
#   CLICKHOUSE_URL=http://127.0.0.1:PORT/                  ClickHouse for `events report`
#   CLICKHOUSE_CREDENTIALS=DIR/clickhouse.credentials      its read-only user (for
#                                                          `--clickhouse-credentials`)
# No password is printed: the read-only user's name and password are only in the credentials
# file (mode 0600, MIRRORSHOT_CLICKHOUSE_USER=... and MIRRORSHOT_CLICKHOUSE_PASSWORD=... lines).
# The passwords (insert, report, admin) are made by `start` for each new DIR; only their
# SHA-256 goes into ClickHouse's users file, and the insert password only into nginx's file.
# Ports are free loopback ports picked at set-up and kept for later starts of the same DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
die() {
  echo "collector: $*" >&2
  exit 2
}

[ $# -eq 2 ] || die "usage: collector.sh start|stop|env|url|clickhouse|credentials DIR"
cmd="$1"
dir="$2"
case "$cmd" in start | stop | env | url | clickhouse | credentials) ;; *) die "unknown command '$cmd' (use start, stop, env, url, clickhouse or credentials)" ;; esac

ch_bin="$(command -v clickhouse-server || true)"
[ -n "$ch_bin" ] || ch_bin=/usr/sbin/clickhouse-server
nginx_bin="$(command -v nginx || true)"
[ -n "$nginx_bin" ] || nginx_bin=/usr/sbin/nginx

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

secret() { openssl rand -hex 24; }
sha256() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }

setup() {
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  chmod 700 "$dir"
  mkdir -p "$dir/clickhouse/data" "$dir/clickhouse/tmp" "$dir/clickhouse/log" "$dir/nginx/tmp"
  local ch_http ch_tcp port tls_port insert_pw report_pw admin_pw
  ch_http="$(free_port)"
  ch_tcp="$(free_port)"
  port="$(free_port)"
  tls_port="$(free_port)"
  insert_pw="$(secret)"
  report_pw="$(secret)"
  admin_pw="$(secret)"

  cat >"$dir/clickhouse/config.xml" <<EOF
<?xml version="1.0"?>
<yandex>
  <logger>
    <level>warning</level>
    <log>$dir/clickhouse/log/server.log</log>
    <errorlog>$dir/clickhouse/log/error.log</errorlog>
    <size>10M</size>
    <count>2</count>
  </logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>$ch_http</http_port>
  <tcp_port>$ch_tcp</tcp_port>
  <path>$dir/clickhouse/data/</path>
  <tmp_path>$dir/clickhouse/tmp/</tmp_path>
  <users_config>$dir/clickhouse/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
  <mark_cache_size>268435456</mark_cache_size>
  <uncompressed_cache_size>268435456</uncompressed_cache_size>
  <max_concurrent_queries>50</max_concurrent_queries>
</yandex>
EOF

  local quota='<quota>default</quota><networks><ip>127.0.0.1</ip><ip>::1</ip></networks>'
  cat >"$dir/clickhouse/users.xml" <<EOF
<?xml version="1.0"?>
<yandex>
  <profiles>
    <default>
      <max_memory_usage>4000000000</max_memory_usage>
    </default>
    <insert>
      <max_memory_usage>1000000000</max_memory_usage>
      <!-- The client sends the params object beside the exact parameter string; the table
           keeps the string. -->
      <input_format_skip_unknown_fields>1</input_format_skip_unknown_fields>
    </insert>
    <report>
      <readonly>1</readonly>
      <max_memory_usage>4000000000</max_memory_usage>
    </report>
  </profiles>
  <users>
    <admin>
      <password_sha256_hex>$(sha256 "$admin_pw")</password_sha256_hex>
      <profile>default</profile>$quota
    </admin>
    <insert>
      <password_sha256_hex>$(sha256 "$insert_pw")</password_sha256_hex>
      <profile>insert</profile>$quota
      <allow_databases><database>mirrorshot</database></allow_databases>
    </insert>
    <report>
      <password_sha256_hex>$(sha256 "$report_pw")</password_sha256_hex>
      <profile>report</profile>$quota
      <allow_databases><database>mirrorshot</database></allow_databases>
    </report>
  </users>
  <quotas>
    <default>
      <interval>
        <duration>3600</duration>
        <queries>0</queries>
        <errors>0</errors>
        <result_rows>0</result_rows>
        <read_rows>0</read_rows>
        <execution_time>0</execution_time>
      </interval>
    </default>
  </quotas>
</yandex>
EOF

  # A certificate for the HTTPS side, made here for 127.0.0.1 (trust it with "ca_bundle").
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout "$dir/nginx/key.pem" -out "$dir/nginx/cert.pem" 2>/dev/null
  chmod 600 "$dir/nginx/key.pem"
  local auth query
  auth="$(printf 'insert:%s' "$insert_pw" | base64 -w0)"
  query='INSERT%20INTO%20mirrorshot.events%20(install_id%2Cseq%2Claunch%2Ctime_ms%2Cvendor%2Cname%2Cparam%2Capp_version%2Cchannel%2Clanguage)%20FORMAT%20JSONEachRow'
  cat >"$dir/nginx/nginx.conf" <<EOF
daemon on;
pid $dir/nginx/nginx.pid;
worker_processes 2;
error_log $dir/nginx/error.log warn;
events { worker_connections 512; }
http {
  access_log off;
  client_body_temp_path $dir/nginx/tmp/body;
  proxy_temp_path $dir/nginx/tmp/proxy;
  fastcgi_temp_path $dir/nginx/tmp/fastcgi;
  uwsgi_temp_path $dir/nginx/tmp/uwsgi;
  scgi_temp_path $dir/nginx/tmp/scgi;
  server_tokens off;
  upstream clickhouse {
    server 127.0.0.1:$ch_http;
    keepalive 8;
  }
  server {
    listen 127.0.0.1:$port;
    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $dir/nginx/cert.pem;
    ssl_certificate_key $dir/nginx/key.pem;
    # A batch is at most 1 MB before compression.
    client_max_body_size 1m;
    client_body_buffer_size 1m;
    location = /events {
      if (\$request_method != POST) { return 405; }
      if (\$args != "") { return 400; }
      if (\$http_content_encoding != "gzip") { return 415; }
      # Only these headers reach ClickHouse: none of the client's can choose a user, a
      # database, a format or a setting; the query is fixed here.
      proxy_pass_request_headers off;
      proxy_http_version 1.1;
      proxy_set_header Host 127.0.0.1;
      proxy_set_header Connection "";
      proxy_set_header Content-Encoding gzip;
      proxy_set_header Content-Type "application/x-ndjson";
      proxy_set_header Authorization "Basic $auth";
      proxy_pass http://clickhouse/?query=$query;
    }
    location / { return 404; }
  }
}
EOF
  chmod 600 "$dir/nginx/nginx.conf"

  (umask 077 && : >"$dir/collector.env" && : >"$dir/admin.env")
  cat >"$dir/collector.env" <<EOF
ANALYTICS_URL=http://127.0.0.1:$port/events
ANALYTICS_TLS_URL=https://127.0.0.1:$tls_port/events
COLLECTOR_CA=$dir/nginx/cert.pem
CLICKHOUSE_URL=http://127.0.0.1:$ch_http/
CLICKHOUSE_CREDENTIALS=$dir/clickhouse.credentials
EOF
  write_credentials report "$report_pw"
  cat >"$dir/admin.env" <<EOF
ADMIN_PASSWORD=$admin_pw
CH_TCP=$ch_tcp
CH_HTTP=$ch_http
EOF
  chmod 600 "$dir/collector.env" "$dir/admin.env"
  chmod 700 "$dir/clickhouse"
  touch "$dir/.new"
}

# The read-only user's credentials, in a file of their own that only its owner can read.
write_credentials() {
  (
    umask 077
    printf 'MIRRORSHOT_CLICKHOUSE_USER=%s\nMIRRORSHOT_CLICKHOUSE_PASSWORD=%s\n' "$1" "$2" >"$dir/clickhouse.credentials.part"
  )
  chmod 600 "$dir/clickhouse.credentials.part"
  mv -f "$dir/clickhouse.credentials.part" "$dir/clickhouse.credentials"
}

# A folder set up before the credentials file existed kept the password in its address: it moves
# into the credentials file.
migrate() {
  local line user pw rest
  line="$(sed -n 's|^CLICKHOUSE_URL=http://\([^:/@]*\):\([^@/]*\)@\(.*\)$|\1 \2 \3|p' "$dir/collector.env")"
  [ -n "$line" ] || return 0
  read -r user pw rest <<<"$line"
  write_credentials "$user" "$pw"
  sed -i -e "s|^CLICKHOUSE_URL=.*|CLICKHOUSE_URL=http://$rest|" "$dir/collector.env"
  grep -q '^CLICKHOUSE_CREDENTIALS=' "$dir/collector.env" ||
    echo "CLICKHOUSE_CREDENTIALS=$dir/clickhouse.credentials" >>"$dir/collector.env"
}

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

start() {
  if [ ! -f "$dir/collector.env" ]; then setup; fi
  dir="$(cd "$dir" && pwd)"
  migrate
  # shellcheck disable=SC1091
  . "$dir/admin.env"
  # ClickHouse runs as whoever starts it (this version takes root too, as in CI).
  if ! alive "$dir/clickhouse.pid"; then
    (cd "$dir/clickhouse" && exec "$ch_bin" --config-file="$dir/clickhouse/config.xml" \
      >"$dir/clickhouse/log/stdout.log" 2>&1 </dev/null) &
    echo $! >"$dir/clickhouse.pid"
  fi
  local deadline=$((SECONDS + 60))
  until curl -fsS "http://127.0.0.1:$CH_HTTP/ping" >/dev/null 2>&1; do
    if ! alive "$dir/clickhouse.pid"; then
      tail -20 "$dir/clickhouse/log/stdout.log" "$dir/clickhouse/log/error.log" >&2 2>/dev/null || true
      die "ClickHouse did not start (logs in $dir/clickhouse/log)"
    fi
    [ $SECONDS -lt $deadline ] || die "ClickHouse did not answer on port $CH_HTTP within 60 s"
    sleep 0.1
  done
  if [ -f "$dir/.new" ]; then
    clickhouse-client --host 127.0.0.1 --port "$CH_TCP" --user admin --password "$ADMIN_PASSWORD" \
      --multiquery <"$here/schema.sql"
    rm -f "$dir/.new"
  fi
  if ! alive "$dir/nginx/nginx.pid"; then
    local global=()
    if [ "$(id -u)" -eq 0 ]; then global=(-g "user root;"); fi
    "$nginx_bin" -q -p "$dir/nginx" -c "$dir/nginx/nginx.conf" "${global[@]}" 2>"$dir/nginx/start.log" ||
      { cat "$dir/nginx/start.log" >&2; die "nginx did not start"; }
  fi
  cat "$dir/collector.env"
}

stop_pid() {
  local file="$1" pid
  alive "$file" || { rm -f "$file"; return 0; }
  pid="$(cat "$file")"
  kill "$pid" 2>/dev/null || true
  local deadline=$((SECONDS + 30))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -f "$file"
}

stop() {
  [ -d "$dir" ] || die "no collector folder $dir"
  stop_pid "$dir/nginx/nginx.pid"
  stop_pid "$dir/clickhouse.pid"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  env | url | clickhouse | credentials)
    [ -f "$dir/collector.env" ] || die "no collector set up in $dir"
    dir="$(cd "$dir" && pwd)"
    migrate
    case "$cmd" in
      env) cat "$dir/collector.env" ;;
      url) sed -n 's/^ANALYTICS_URL=//p' "$dir/collector.env" ;;
      clickhouse) sed -n 's/^CLICKHOUSE_URL=//p' "$dir/collector.env" ;;
      credentials) echo "$dir/clickhouse.credentials" ;;
    esac
    ;;
esac
