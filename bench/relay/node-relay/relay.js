// A straightforward relay that speaks the same contract as wordlark-relay,
// written the way one would on the ws package. It is the baseline that
// bench_relay measures our server against; it is not used anywhere else.
'use strict';
const crypto = require('crypto');
const { WebSocketServer } = require('ws');

const ALPHABET = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';
const HOST_AWAY_MS = 50000;
const rooms = new Map();
let nextCid = 0;

function newCode() {
  let code;
  do {
    code = '';
    for (let i = 0; i < 6; i++) code += ALPHABET[crypto.randomInt(ALPHABET.length)];
  } while (rooms.has(code));
  return code;
}

function refuse(ws, reason) {
  ws.send(JSON.stringify({ t: 'refused', reason }));
  ws.close(1008);
}

function attachHost(room, ws) {
  room.host = ws;
  ws.on('message', (raw, isBinary) => {
    if (isBinary) return;
    let m;
    try { m = JSON.parse(raw.toString()); } catch { return; }
    if (!m || typeof m !== 'object') return;
    if (m.t === 'to' && typeof m.data === 'string') {
      const j = room.joiners.get(m.cid);
      if (j) j.ws.send(m.data);
    } else if (m.t === 'all' && typeof m.data === 'string') {
      for (const [cid, j] of room.joiners) if (j.admitted && cid !== m.except) j.ws.send(m.data);
    } else if (m.t === 'admit') {
      const j = room.joiners.get(m.cid);
      if (j) j.admitted = true;
    } else if (m.t === 'kick') {
      const j = room.joiners.get(m.cid);
      if (j) j.ws.close(1000);
    } else if (m.t === 'end') {
      for (const j of room.joiners.values()) {
        if (typeof m.data === 'string') j.ws.send(m.data);
        j.ws.close(1000);
      }
      rooms.delete(room.code);
      ws.close(1000);
    }
  });
  ws.on('close', () => {
    if (room.host !== ws || !rooms.has(room.code)) return;
    room.host = null;
    for (const j of room.joiners.values()) j.ws.send('{"t":"away"}');
    room.away = setTimeout(() => {
      rooms.delete(room.code);
      for (const j of room.joiners.values()) j.ws.close(1001);
    }, HOST_AWAY_MS);
  });
}

const wss = new WebSocketServer({ host: '127.0.0.1', port: Number(process.argv[2] || 0), maxPayload: 2 * 1024 * 1024 });
wss.on('connection', (ws, req) => {
  const url = new URL(req.url, 'http://relay');
  if (url.pathname === '/host') {
    const v = Number(url.searchParams.get('v'));
    if (v < 2 || v > 3) return refuse(ws, 'Unsupported version.');
    const resume = url.searchParams.get('resume');
    if (resume) {
      const [code, token] = resume.split('.');
      const room = rooms.get(code);
      if (!room || room.token !== token) return refuse(ws, 'That online game has ended.');
      clearTimeout(room.away);
      attachHost(room, ws);
      ws.send(JSON.stringify({ t: 'room', code, resume: token, resumed: true, joiners: [...room.joiners.keys()] }));
      for (const j of room.joiners.values()) j.ws.send('{"t":"back"}');
      return;
    }
    const room = { code: newCode(), token: crypto.randomBytes(12).toString('hex'), host: null, joiners: new Map() };
    rooms.set(room.code, room);
    attachHost(room, ws);
    ws.send(JSON.stringify({ t: 'room', code: room.code, resume: room.token }));
  } else if (url.pathname.startsWith('/join/')) {
    const room = rooms.get(url.pathname.slice(6).toUpperCase());
    if (!room || !room.host) return refuse(ws, 'There is no game with that code.');
    const cid = (nextCid++).toString(36);
    const joiner = { ws, admitted: false };
    room.joiners.set(cid, joiner);
    room.host.send(JSON.stringify({ t: 'open', cid, who: req.socket.remoteAddress }));
    ws.on('message', (raw, isBinary) => {
      if (isBinary || !room.host) return;
      room.host.send(JSON.stringify({ t: 'from', cid, data: raw.toString() }));
    });
    ws.on('close', () => {
      room.joiners.delete(cid);
      if (room.host) room.host.send(JSON.stringify({ t: 'close', cid }));
    });
  } else {
    ws.close(1008);
  }
});
wss.on('listening', () => {
  console.log(`node relay listening on ws://127.0.0.1:${wss.address().port}`);
});
