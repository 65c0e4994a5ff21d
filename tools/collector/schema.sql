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
  received DateTime DEFAULT now(),
  -- The parameters the report reads, taken out of `param` once, at insert: what follows the key
  -- in the first pair whose text before its first "," is the key (",value"; empty when the pair
  -- has no value or there is no such pair).
  p_game_level String MATERIALIZED substring(arrayFirst(p -> splitByChar(',', p)[1] = 'game_level', splitByChar('|', param)), 11),
  p_game_status String MATERIALIZED substring(arrayFirst(p -> splitByChar(',', p)[1] = 'game_status', splitByChar('|', param)), 12),
  p_game_duration String MATERIALIZED substring(arrayFirst(p -> splitByChar(',', p)[1] = 'game_duration', splitByChar('|', param)), 14),
  p_event_name String MATERIALIZED substring(arrayFirst(p -> splitByChar(',', p)[1] = 'event-name', splitByChar('|', param)), 11),
  p_ad_id String MATERIALIZED substring(arrayFirst(p -> splitByChar(',', p)[1] = 'ad-id', splitByChar('|', param)), 6)
) ENGINE = ReplacingMergeTree()
ORDER BY (install_id, seq);
