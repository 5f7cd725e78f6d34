#pragma once

// The directory's steps that must not interleave with another instance's,
// each one Lua script that Redis runs whole. Keys are under "wordlark:":
//   room:CODE        "OWNER TOKENHASH CLIENT", expiring unless refreshed
//   members:CODE     hash cid -> instance holding that joiner
//   instance:NAME    present while that instance is alive
//   rooms            sorted set code -> expiry (the directory's size)
//   rooms-of:CLIENT  sorted set code -> expiry (rooms open per client)
//   rate:KIND:CLIENT sorted set of events of the last window
//   open:CLIENT      hash instance -> connections of the client open there
//   misses:NETWORK   sorted set of its joins with unknown codes, the latest
//                    `limit` of the last window
//   turn:NETWORK     when the next join of a slowed network may go
// Times are milliseconds since the epoch, from the instance's clock.
//
// Scripts reach keys named inside values (an owner's instance key), so they
// need one Redis server (with replicas and Sentinel for failover), not a
// Redis Cluster.

namespace wordlark::redis_scripts {

// KEYS: rate key. ARGV: now, window, limit, unique event name. 1 when allowed.
inline constexpr char kAllowEvent[] = R"lua(
local now = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - tonumber(ARGV[2]))
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[3]) then return 0 end
redis.call('ZADD', KEYS[1], now, ARGV[4])
redis.call('PEXPIRE', KEYS[1], ARGV[2])
return 1
)lua";

// KEYS: room, room rate of the client, rooms-of the client, rooms.
// ARGV: entry, room ttl, now, rate window, rate limit, open limit, code, event name.
inline constexpr char kReserveRoom[] = R"lua(
local now = tonumber(ARGV[3])
local ttl = tonumber(ARGV[2])
redis.call('ZREMRANGEBYSCORE', KEYS[3], '-inf', now)
if redis.call('ZCARD', KEYS[3]) >= tonumber(ARGV[6]) then return 'open' end
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now - tonumber(ARGV[4]))
if redis.call('ZCARD', KEYS[2]) >= tonumber(ARGV[5]) then return 'rate' end
if not redis.call('SET', KEYS[1], ARGV[1], 'NX', 'PX', ttl) then return 'taken' end
redis.call('ZADD', KEYS[2], now, ARGV[8])
redis.call('PEXPIRE', KEYS[2], ARGV[4])
redis.call('ZADD', KEYS[3], now + ttl, ARGV[7])
redis.call('PEXPIRE', KEYS[3], ttl)
redis.call('ZADD', KEYS[4], now + ttl, ARGV[7])
return 'ok'
)lua";

// KEYS: room. The entry and whether its owner is alive, or nil.
inline constexpr char kFindRoom[] = R"lua(
local entry = redis.call('GET', KEYS[1])
if not entry then return false end
local owner = string.match(entry, '^(%S+)')
return {entry, redis.call('EXISTS', 'wordlark:instance:' .. owner)}
)lua";

// KEYS: room, members, rooms. ARGV: entry seen, new entry, ttl, now, code.
// The members when the entry was still the one seen, else nil.
inline constexpr char kTakeOver[] = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return false end
local ttl = tonumber(ARGV[3])
redis.call('SET', KEYS[1], ARGV[2], 'PX', ttl)
redis.call('PEXPIRE', KEYS[2], ttl)
redis.call('ZADD', KEYS[3], tonumber(ARGV[4]) + ttl, ARGV[5])
return redis.call('HGETALL', KEYS[2])
)lua";

// KEYS: room, members, rooms-of the client, rooms. ARGV: "OWNER ", code.
// Only the owner's entry goes: the room may have moved on meanwhile.
inline constexpr char kReleaseRoom[] = R"lua(
local entry = redis.call('GET', KEYS[1])
if entry and string.sub(entry, 1, string.len(ARGV[1])) ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1], KEYS[2])
redis.call('ZREM', KEYS[3], ARGV[2])
redis.call('ZREM', KEYS[4], ARGV[2])
return 1
)lua";

// KEYS: this instance, rooms. ARGV: instance ttl, room ttl, now, instance
// name, ttl of connection counts, number of rooms n, n pairs of code and
// client, number of clients m, m pairs of client and its connections open
// here (0: none any more), then the instances watched.
// The directory's size, then the watched instances that are gone.
// Connection counts are written whole, so one that a lost release left too
// high, or that a restarted Redis forgot, is right again once written.
inline constexpr char kHeartbeat[] = R"lua(
local ttl = tonumber(ARGV[2])
local now = tonumber(ARGV[3])
local instance = ARGV[4]
redis.call('SET', KEYS[1], '1', 'PX', ARGV[1])
local n = tonumber(ARGV[6])
for i = 0, n - 1 do
  local code = ARGV[7 + 2 * i]
  local client = ARGV[8 + 2 * i]
  redis.call('PEXPIRE', 'wordlark:room:' .. code, ttl)
  redis.call('PEXPIRE', 'wordlark:members:' .. code, ttl)
  redis.call('ZADD', 'wordlark:rooms-of:' .. client, now + ttl, code)
  redis.call('PEXPIRE', 'wordlark:rooms-of:' .. client, ttl)
  redis.call('ZADD', KEYS[2], now + ttl, code)
end
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
local first = 8 + 2 * n
local m = tonumber(ARGV[first - 1])
for i = 0, m - 1 do
  local key = 'wordlark:open:' .. ARGV[first + 2 * i]
  local count = tonumber(ARGV[first + 2 * i + 1])
  if count > 0 then
    redis.call('HSET', key, instance, count)
    redis.call('PEXPIRE', key, ARGV[5])
  else
    redis.call('HDEL', key, instance)
  end
end
local result = {redis.call('ZCARD', KEYS[2])}
for i = first + 2 * m, #ARGV do
  if redis.call('EXISTS', 'wordlark:instance:' .. ARGV[i]) == 0 then
    table.insert(result, ARGV[i])
  end
end
return result
)lua";

// KEYS: open connections of the client. ARGV: this instance, limit, ttl.
// 1, with the connection counted, when the client's connections on every
// live instance are below the limit. Counts of instances that stopped
// beating (killed ones) are dropped on the way.
inline constexpr char kClaimConnection[] = R"lua(
local counts = redis.call('HGETALL', KEYS[1])
local total = 0
for i = 1, #counts, 2 do
  local instance = counts[i]
  if instance ~= ARGV[1] and redis.call('EXISTS', 'wordlark:instance:' .. instance) == 0 then
    redis.call('HDEL', KEYS[1], instance)
  else
    total = total + tonumber(counts[i + 1])
  end
end
if total >= tonumber(ARGV[2]) then return 0 end
redis.call('HINCRBY', KEYS[1], ARGV[1], 1)
redis.call('PEXPIRE', KEYS[1], ARGV[3])
return 1
)lua";

// KEYS: open connections of the client. ARGV: this instance.
inline constexpr char kReleaseConnection[] = R"lua(
if redis.call('HINCRBY', KEYS[1], ARGV[1], -1) <= 0 then redis.call('HDEL', KEYS[1], ARGV[1]) end
return 1
)lua";

// KEYS: misses of n networks, then their turns. ARGV: now, window, spacing,
// longest wait, then the n limits. The wait before the join may go, that
// turn taken by every network past its limit; -1 when the wait would be
// longer than allowed.
inline constexpr char kJoinTurn[] = R"lua(
local n = #KEYS / 2
local now = tonumber(ARGV[1])
local at = now
local slowed = {}
for i = 1, n do
  redis.call('ZREMRANGEBYSCORE', KEYS[i], '-inf', now - tonumber(ARGV[2]))
  if redis.call('ZCARD', KEYS[i]) >= tonumber(ARGV[4 + i]) then
    table.insert(slowed, KEYS[n + i])
    local due = tonumber(redis.call('GET', KEYS[n + i]) or now)
    if due > at then at = due end
  end
end
if #slowed == 0 then return 0 end
if at - now > tonumber(ARGV[4]) then return -1 end
local following = at + tonumber(ARGV[3])
-- Kept a window longer than needed: a turn in the past counts as none.
for _, key in ipairs(slowed) do
  redis.call('SET', key, following, 'PX', following - now + tonumber(ARGV[2]))
end
return at - now
)lua";

// KEYS: misses of the networks. ARGV: now, window, unique event name, then
// the limit of each network.
inline constexpr char kJoinMissed[] = R"lua(
for i = 1, #KEYS do
  redis.call('ZADD', KEYS[i], tonumber(ARGV[1]), ARGV[3])
  redis.call('ZREMRANGEBYRANK', KEYS[i], 0, -(tonumber(ARGV[3 + i]) + 1))
  redis.call('PEXPIRE', KEYS[i], ARGV[2])
end
return 1
)lua";

} // namespace wordlark::redis_scripts
