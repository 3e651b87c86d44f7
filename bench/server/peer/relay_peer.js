'use strict';
// A minimal relay-room server on the `ws` package: the reference the load driver measures
// ludo-server against. It speaks only the part of our protocol the bench scenarios use:
//   HTTP POST /backend/LoginWithCustomID and /backend/GetRoomServiceToken (answered at once),
//   WebSocket /rooms: Authenticate, CreateRoom, JoinRoom, LeaveRoom, RaiseEvent, SetRoomProperties,
//   pushing ConnectedToMaster, PlayerEntered, PlayerLeft, Event and RoomPropertiesChanged.
// It accepts any token and checks no more of a request than it needs to route it: it is a
// reference for the cost of relaying, not a server to deploy. Each push is encoded once for all
// its receivers, as ludo-server does, so the comparison is of the two relays, not of their JSON.
//
// Usage: node relay_peer.js [--port 4748]

const http = require('http');
const { WebSocketServer } = require('ws');

function parsePort(argv) {
  const i = argv.indexOf('--port');
  const port = i >= 0 ? Number(argv[i + 1]) : 4748;
  if (!Number.isInteger(port) || port <= 0 || port > 65535) {
    console.error('relay_peer: --port needs a port number');
    process.exit(2);
  }
  return port;
}

const rooms = new Map();  // name -> { name, maxPlayers, props, members: Map(actor -> client), nextActor }

function reply(client, id, body) {
  if (id) client.ws.send(JSON.stringify({ re: id, ok: true, body: body || {} }));
}

function refuse(client, id, code, message) {
  client.ws.send(JSON.stringify({ re: id || 0, ok: false, error: { code, message } }));
}

function push(ev, body) {
  return JSON.stringify({ ev, body });
}

function sendToOthers(room, except, frame) {
  for (const member of room.members.values()) {
    if (member !== except) member.ws.send(frame);
  }
}

function roomJson(room) {
  return { name: room.name, maxPlayers: room.maxPlayers, isOpen: true, isVisible: true, props: room.props,
           lobbyProps: [] };
}

function playersJson(room) {
  return Array.from(room.members.values(), (m) => ({ actor: m.actor, userId: m.userId, nickname: m.nickname }));
}

function enter(client, room, id) {
  const actor = room.nextActor++;
  room.members.set(actor, client);
  client.room = room;
  client.actor = actor;
  const master = room.members.keys().next().value;
  reply(client, id, { room: roomJson(room), actor, master, players: playersJson(room) });
  sendToOthers(room, client,
               push('PlayerEntered', { player: { actor, userId: client.userId, nickname: client.nickname } }));
}

function exitRoom(client) {
  const room = client.room;
  room.members.delete(client.actor);
  client.room = null;
  if (room.members.size === 0) {
    rooms.delete(room.name);
    return;
  }
  sendToOthers(room, null, push('PlayerLeft', { actor: client.actor, userId: client.userId }));
}

const handlers = {
  Authenticate(client, id, body) {
    client.userId = String(body.userId || '');
    client.nickname = String(body.nickname || client.userId);
    reply(client, id, { userId: client.userId, nickname: client.nickname });
    client.ws.send(push('ConnectedToMaster', {}));
  },
  CreateRoom(client, id, body) {
    if (client.room) return refuse(client, id, 'ALREADY_IN_ROOM', 'leave the current room first');
    const name = String(body.name || '');
    if (!name) return refuse(client, id, 'BAD_BODY', 'this relay needs a room name');
    if (rooms.has(name)) return refuse(client, id, 'ROOM_NAME_TAKEN', 'A room with this name already exists');
    const room = { name, maxPlayers: Number(body.maxPlayers || 0), props: {}, members: new Map(), nextActor: 1 };
    rooms.set(name, room);
    enter(client, room, id);
  },
  JoinRoom(client, id, body) {
    if (client.room) return refuse(client, id, 'ALREADY_IN_ROOM', 'leave the current room first');
    const room = rooms.get(String(body.name || ''));
    if (!room) return refuse(client, id, 'ROOM_NOT_FOUND', 'Game does not exist');
    if (room.maxPlayers > 0 && room.members.size >= room.maxPlayers) return refuse(client, id, 'ROOM_FULL', 'Game full');
    enter(client, room, id);
  },
  LeaveRoom(client, id) {
    if (!client.room) return refuse(client, id, 'NOT_IN_ROOM', 'not in a room');
    exitRoom(client);
    reply(client, id, {});
    client.ws.send(push('ConnectedToMaster', {}));
  },
  RaiseEvent(client, id, body) {
    if (!client.room) return refuse(client, id, 'NOT_IN_ROOM', 'join a room before raising events');
    const content = body.content === undefined ? null : body.content;
    reply(client, id, {});
    sendToOthers(client.room, client, push('Event', { code: body.code, sender: client.actor, content }));
  },
  SetRoomProperties(client, id, body) {
    if (!client.room) return refuse(client, id, 'NOT_IN_ROOM', 'not in a room');
    const changes = body.props || {};
    Object.assign(client.room.props, changes);
    reply(client, id, {});
    sendToOthers(client.room, null, push('RoomPropertiesChanged', { props: changes }));
  },
};

function onMessage(client, data) {
  let request;
  try {
    request = JSON.parse(data);
  } catch (e) {
    return refuse(client, 0, 'BAD_FRAME', 'not valid JSON');
  }
  const handler = handlers[request.op];
  if (!handler) return refuse(client, request.id, 'UNKNOWN_OP', 'no operation of that name here');
  if (request.op !== 'Authenticate' && !client.userId) {
    return refuse(client, request.id, 'NOT_AUTHENTICATED', 'Authenticate first');
  }
  handler(client, request.id, request.body || {});
}

// The account id of a custom id: any stable text of the backend's form (16 hex digits) will do.
function playerIdOf(customId) {
  let h = 0xcbf29ce484222325n;
  for (const ch of Buffer.from(customId)) h = BigInt.asUintN(64, (h ^ BigInt(ch)) * 0x100000001b3n);
  return h.toString(16).padStart(16, '0');
}

function backend(op, body, session) {
  if (op === 'LoginWithCustomID') {
    const playerId = playerIdOf(String(body.customId || ''));
    return { playerId, sessionTicket: playerId, newlyCreated: false };
  }
  if (op === 'GetRoomServiceToken') {
    return { playerId: session, token: 'relay-peer', expiresAt: Math.floor(Date.now() / 1000) + 3600 };
  }
  return null;
}

function onHttp(req, res) {
  const op = req.url.startsWith('/backend/') ? req.url.slice('/backend/'.length) : '';
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    let body = {};
    try {
      body = JSON.parse(Buffer.concat(chunks).toString() || '{}');
    } catch (e) {
      body = {};
    }
    const answer = req.method === 'POST' ? backend(op, body, String(req.headers['x-session'] || '')) : null;
    const text = answer ? JSON.stringify({ re: 0, ok: true, body: answer })
                        : JSON.stringify({ re: 0, ok: false, error: { code: 'UNKNOWN_OP', message: 'not here' } });
    res.writeHead(answer ? 200 : 404, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
    res.end(text);
  });
}

function main() {
  const port = parsePort(process.argv);
  const server = http.createServer(onHttp);
  const wss = new WebSocketServer({ noServer: true, perMessageDeflate: false, maxPayload: 16 * 1024 });
  server.on('upgrade', (req, socket, head) => {
    if (req.url !== '/rooms') return socket.destroy();
    wss.handleUpgrade(req, socket, head, (ws) => {
      const client = { ws, userId: '', nickname: '', room: null, actor: 0 };
      ws.on('message', (data) => onMessage(client, data));
      ws.on('close', () => { if (client.room) exitRoom(client); });
      ws.on('error', () => {});
    });
  });
  server.listen(port, '127.0.0.1', 4096, () => console.log(`relay_peer: listening on 127.0.0.1:${port}`));
  process.on('SIGTERM', () => process.exit(0));
  process.on('SIGINT', () => process.exit(0));
}

main();
