-- The collector's table: one row per event, keyed by (install id, per-install sequence). A
-- ReplacingMergeTree keeps one row per key once parts merge, so a batch sent twice (the client
-- retries until it sees a 2xx) counts once in any query that reads with FINAL.
-- Times are UTC milliseconds since 1970 (this ClickHouse has no DateTime64).
CREATE DATABASE IF NOT EXISTS mirrorshot;

CREATE TABLE IF NOT EXISTS mirrorshot.events (
  install_id String,
  seq UInt64,
  launch UInt64,
  time_ms Int64,
  vendor String,
  name Nullable(String),
  param String,
  app_version String,
  channel String,
  language String,
  received DateTime DEFAULT now()
) ENGINE = ReplacingMergeTree()
ORDER BY (install_id, seq);
