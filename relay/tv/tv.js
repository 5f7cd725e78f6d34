// The TV page: joins a WORDLARK game through the relay as a watching screen
// and draws it, either the whole board with everyone's place (Party) or the
// host's own view (Mirror). The same page is the Cast receiver application.
// Everything that arrives is data: texts are shown with textContent only.
"use strict";

(function () {
  const kProtocolVersion = 3;
  const kCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  const kCodeLength = 6;
  const kMaxMessage = 2097152;
  const kJoinTimeoutMs = 15000;
  const kCastNamespace = "urn:x-cast:app.wordlark";
  const kCastReceiverLibrary = "https://www.gstatic.com/cast/sdk/libs/caf_receiver/v3/cast_receiver_framework.js";
  const kPlayerColors = ["#4F46E5", "#DB2777", "#0D9488", "#D97706", "#0284C7", "#7C3AED", "#16A34A", "#DC2626"];
  const kIdPattern = /^[a-z0-9]{1,16}$/;
  const kPanelColor = 0x14111f;

  const texts = {
    joining: (code) => "Joining game " + code + "…",
    unreachable: "Could not reach the WORDLARK server. Check the TV's internet connection.",
    noAnswer: "The game did not answer. Check the code and try again.",
    lost: "The connection to the game was lost.",
    unreadable: "The host's puzzle could not be read.",
    refused: "The host turned this TV away.",
    codeHint: "Game codes are 6 letters and numbers.",
    away: "The host's connection dropped. Waiting for them to come back…",
  };

  // ---- Text from outside ----------------------------------------------------

  // Drops control, invisible and direction-changing characters, collapses
  // white space and keeps at most `limit` characters.
  function cleanText(value, limit) {
    if (typeof value !== "string") return "";
    let out = "";
    let count = 0;
    let pendingSpace = false;
    for (const ch of value) {
      if (count >= limit) break;
      const c = ch.codePointAt(0);
      if (c === 0x09 || c === 0x0a || c === 0x0d || c === 0x20 || c === 0xa0 ||
          (c >= 0x2000 && c <= 0x200a) || c === 0x3000) {
        if (out.length) pendingSpace = true;
        continue;
      }
      if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c === 0xad || c === 0x61c || (c >= 0x200b && c <= 0x200f) ||
          (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || c === 0xfeff ||
          (c >= 0xfff0 && c <= 0xffff) || (c >= 0xe0000 && c <= 0xe007f)) {
        continue;
      }
      if (pendingSpace) {
        out += " ";
        count++;
        pendingSpace = false;
      }
      out += ch;
      count++;
    }
    return out.trim();
  }

  function isInt(value, min, max) {
    return Number.isInteger(value) && value >= min && value <= max;
  }

  function isPlainObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
  }

  // ---- The .puz file the host hands over -----------------------------------

  function decodeString(bytes) {
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch (e) {
      let s = "";
      for (const b of bytes) s += String.fromCharCode(b);
      return s;
    }
  }

  function readPuz(bytes) {
    if (bytes.length > 1048576 || bytes.length < 52) throw new Error("size");
    const magic = String.fromCharCode.apply(null, Array.from(bytes.subarray(2, 13)));
    if (magic !== "ACROSS&DOWN") throw new Error("magic");
    const width = bytes[0x2c];
    const height = bytes[0x2d];
    if (!width || !height || width > 60 || height > 60) throw new Error("grid");
    const n = width * height;
    const clueCount = bytes[0x2e] | (bytes[0x2f] << 8);
    if (clueCount > 2 * n) throw new Error("clues");
    if (bytes.length < 52 + 2 * n) throw new Error("short");
    const blocks = [];
    for (let i = 0; i < n; i++) {
      const b = bytes[0x34 + i];
      if (b < 0x20 || b > 0x7e) throw new Error("answers");
      blocks.push(b === 0x2e);
    }
    let pos = 52 + 2 * n;
    const next = () => {
      if (pos >= bytes.length) return "";
      let end = bytes.indexOf(0, pos);
      if (end < 0) end = bytes.length;
      const s = decodeString(bytes.subarray(pos, end));
      pos = end + 1;
      return s;
    };
    const title = cleanText(next(), 120);
    const author = cleanText(next(), 120);
    next(); // copyright
    const clues = [];
    for (let i = 0; i < clueCount; i++) clues.push(cleanText(next(), 500));
    next(); // notes
    const circles = new Array(n).fill(false);
    for (let section = 0; section < 32 && pos + 8 <= bytes.length; section++) {
      const name = String.fromCharCode(bytes[pos], bytes[pos + 1], bytes[pos + 2], bytes[pos + 3]);
      const length = bytes[pos + 4] | (bytes[pos + 5] << 8);
      const start = pos + 8;
      if (start + length > bytes.length) break;
      if (name === "GEXT" && length === n) {
        for (let i = 0; i < n; i++) circles[i] = (bytes[start + i] & 0x80) !== 0;
      }
      pos = start + length + 1;
    }
    return { width, height, blocks, title, author, clues, circles };
  }

  // Numbers the grid and makes its words, taking the clues in file order.
  function numberGrid(puz) {
    const { width, height, blocks, clues } = puz;
    const numbers = new Array(width * height).fill(0);
    const acrossOf = new Array(width * height).fill(null);
    const downOf = new Array(width * height).fill(null);
    const across = [];
    const down = [];
    let number = 0;
    let clue = 0;
    const open = (r, c) => r >= 0 && c >= 0 && r < height && c < width && !blocks[r * width + c];
    for (let r = 0; r < height; r++) {
      for (let c = 0; c < width; c++) {
        const i = r * width + c;
        if (blocks[i]) continue;
        const startsAcross = !open(r, c - 1) && open(r, c + 1);
        const startsDown = !open(r - 1, c) && open(r + 1, c);
        if (!startsAcross && !startsDown) continue;
        numbers[i] = ++number;
        if (startsAcross) {
          const word = { number, across: true, text: clue < clues.length ? clues[clue] : "", cells: [] };
          clue++;
          for (let cc = c; open(r, cc); cc++) {
            word.cells.push(r * width + cc);
            acrossOf[r * width + cc] = word;
          }
          across.push(word);
        }
        if (startsDown) {
          const word = { number, across: false, text: clue < clues.length ? clues[clue] : "", cells: [] };
          clue++;
          for (let rr = r; open(rr, c); rr++) {
            word.cells.push(rr * width + c);
            downOf[rr * width + c] = word;
          }
          down.push(word);
        }
      }
    }
    return { numbers, acrossOf, downOf, across, down };
  }

  function base64Bytes(text) {
    if (typeof text !== "string" || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) {
      throw new Error("base64");
    }
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // ---- What the host tells its screens -------------------------------------

  function cellValue(value) {
    return typeof value === "string" && /^[A-Za-z0-9]{0,10}$/.test(value) ? value.toUpperCase() : null;
  }

  function readPlayers(list, squares) {
    if (!Array.isArray(list)) return null;
    const players = [];
    for (const p of list.slice(0, 16)) {
      if (!isPlainObject(p) || typeof p.id !== "string" || (p.id !== "host" && !kIdPattern.test(p.id))) continue;
      players.push({
        id: p.id,
        name: cleanText(p.name, 40),
        color: isInt(p.color, -1e9, 1e9) ? ((p.color % 8) + 8) % 8 : 0,
        host: p.host === true,
        cursor: isInt(p.cursor, -1, squares - 1) ? p.cursor : -1,
        across: p.across !== false,
      });
    }
    return players;
  }

  function readState(message, squares) {
    const fill = message.fill;
    const marks = message.marks;
    if (!Array.isArray(fill) || fill.length !== squares || !Array.isArray(marks) || marks.length !== squares) {
      return null;
    }
    const state = { fill: [], marks: [], pencil: new Array(squares).fill(false) };
    for (let i = 0; i < squares; i++) {
      state.fill.push(cellValue(fill[i]) || "");
      state.marks.push(isInt(marks[i], 0, 2) ? marks[i] : 0);
    }
    if (Array.isArray(message.pencil)) {
      for (const i of message.pencil) if (isInt(i, 0, squares - 1)) state.pencil[i] = true;
    }
    return state;
  }

  // ---- Page state ------------------------------------------------------------

  const $ = (id) => document.getElementById(id);
  let socket = null;
  let joinTimer = 0;
  let view = "party";
  let game = null; // { puz, numbering, fill, marks, pencil, players, cells: [elements] }
  let watching = false;

  function show(screen) {
    for (const id of ["entry", "joining", "game"]) $(id).hidden = id !== screen;
  }

  function showEntry(message) {
    leave();
    game = null;
    show("entry");
    const line = $("entry-message");
    line.textContent = message || "";
    line.hidden = !message;
    const input = $("code-input");
    input.value = "";
    input.focus();
  }

  function showEnded(message) {
    leave();
    $("ended-text").textContent = message;
    $("ended").hidden = false;
    $("another-code").focus();
  }

  function leave() {
    clearTimeout(joinTimer);
    watching = false;
    if (socket) {
      const old = socket;
      socket = null;
      old.onopen = old.onmessage = old.onclose = old.onerror = null;
      try {
        old.close();
      } catch (e) {
        // Already closed.
      }
    }
  }

  function relayFromPage() {
    return (location.protocol === "https:" ? "wss://" : "ws://") + location.host;
  }

  function join(code, relay) {
    leave();
    game = null;
    $("ended").hidden = true;
    show("joining");
    $("joining-text").textContent = texts.joining(code);
    let ws;
    try {
      ws = new WebSocket(relay.replace(/\/+$/, "") + "/join/" + code);
    } catch (e) {
      showEntry(texts.unreachable);
      return;
    }
    socket = ws;
    ws.onopen = () => {
      ws.send(JSON.stringify({ t: "hello", v: kProtocolVersion, name: "TV", color: 0, code, spectator: true }));
    };
    ws.onmessage = (event) => {
      if (socket === ws) receive(event.data);
    };
    ws.onclose = () => {
      if (socket !== ws) return;
      if (watching) showEnded(texts.lost);
      else showEntry(game ? texts.lost : texts.unreachable);
    };
    joinTimer = setTimeout(() => {
      if (socket === ws && !watching) showEntry(texts.noAnswer);
    }, kJoinTimeoutMs);
  }

  function receive(data) {
    if (typeof data !== "string" || data.length > kMaxMessage) return;
    let message;
    try {
      message = JSON.parse(data);
    } catch (e) {
      return;
    }
    if (!isPlainObject(message)) return;
    try {
      handle(message);
    } catch (e) {
      // A message that does not fit what we know is ignored.
    }
  }

  function handle(message) {
    switch (message.t) {
      case "welcome":
        return welcome(message);
      case "refused":
        return showEntry(cleanText(message.reason, 200) || texts.refused);
      case "end": {
        const reason = cleanText(message.reason, 200) || texts.lost;
        return game ? showEnded(reason) : showEntry(reason);
      }
      case "away":
        return setAway(true);
      case "back":
        return setAway(false);
    }
    if (!game) return;
    const squares = game.puz.width * game.puz.height;
    switch (message.t) {
      case "edit": {
        const value = cellValue(message.v);
        if (!isInt(message.i, 0, squares - 1) || value === null || !isInt(message.m, 0, 2)) return;
        if (game.puz.blocks[message.i]) return;
        game.fill[message.i] = value;
        game.marks[message.i] = message.m;
        game.pencil[message.i] = message.p === true;
        drawCell(message.i);
        drawClues();
        return;
      }
      case "presence": {
        const player = game.players.find((p) => p.id === message.id);
        if (!player || !isInt(message.cursor, -1, squares - 1)) return;
        player.cursor = message.cursor;
        player.across = message.across !== false;
        drawPlaces();
        return;
      }
      case "players": {
        const players = readPlayers(message.players, squares);
        if (players) {
          game.players = players;
          drawRoster();
          drawPlaces();
        }
        return;
      }
      case "sync": {
        const state = readState(message, squares);
        if (!state) return;
        Object.assign(game, state);
        const players = readPlayers(message.players, squares);
        if (players) game.players = players;
        drawAll();
        return;
      }
    }
  }

  function welcome(message) {
    if (game) return;
    let puz;
    try {
      puz = readPuz(base64Bytes(message.puz));
    } catch (e) {
      showEntry(texts.unreadable);
      return;
    }
    const squares = puz.width * puz.height;
    const state = readState(message, squares);
    if (!state) {
      showEntry(texts.unreadable);
      return;
    }
    clearTimeout(joinTimer);
    watching = true;
    game = Object.assign({ puz, numbering: numberGrid(puz), players: readPlayers(message.players, squares) || [] },
                         state);
    buildBoard();
    show("game");
    setAway(false);
    drawAll();
    layout();
  }

  function setAway(away) {
    $("away-banner").hidden = !away;
    layout();
  }

  // ---- Drawing ---------------------------------------------------------------

  function colorOf(player) {
    return kPlayerColors[player.color] || kPlayerColors[0];
  }

  // The colour at `alpha` over `base` (white unless given), as an opaque colour.
  function tint(hex, alpha, base) {
    const v = parseInt(hex.slice(1), 16);
    const under = base === undefined ? 0xffffff : base;
    const mix = (shift) => {
      const over = (v >> shift) & 255;
      const back = (under >> shift) & 255;
      return Math.round(back + (over - back) * alpha);
    };
    return "rgb(" + mix(16) + "," + mix(8) + "," + mix(0) + ")";
  }

  // The word a player is on: the word of their direction, else the other one.
  function wordOf(player) {
    if (!game || player.cursor < 0) return null;
    const { acrossOf, downOf } = game.numbering;
    return player.across ? acrossOf[player.cursor] || downOf[player.cursor]
                         : downOf[player.cursor] || acrossOf[player.cursor];
  }

  // Whose places are drawn: everyone in Party, the host alone in Mirror.
  function shownPlayers() {
    if (!game) return [];
    if (view === "mirror") {
      const host = game.players.find((p) => p.host) || game.players[0];
      return host ? [host] : [];
    }
    return game.players;
  }

  function initialOf(name) {
    const first = [...name][0];
    return first ? first.toUpperCase() : "?";
  }

  function avatar(player) {
    const a = document.createElement("span");
    a.className = "avatar";
    a.style.background = colorOf(player);
    a.textContent = initialOf(player.name);
    return a;
  }

  function buildBoard() {
    const { width, height, blocks, title, author, circles } = game.puz;
    $("puzzle-title").textContent = title || "Untitled";
    $("puzzle-byline").textContent = author;
    document.title = (title || "Untitled") + " · WORDLARK";
    const grid = $("grid");
    grid.textContent = "";
    grid.style.gridTemplateColumns = "repeat(" + width + ", var(--cell))";
    game.cells = [];
    for (let i = 0; i < width * height; i++) {
      const cell = document.createElement("div");
      cell.className = "cell" + (blocks[i] ? " block" : "") + (circles[i] ? " circle" : "");
      cell.dataset.i = String(i);
      if (!blocks[i]) {
        if (game.numbering.numbers[i]) {
          const num = document.createElement("span");
          num.className = "num";
          num.textContent = String(game.numbering.numbers[i]);
          cell.appendChild(num);
        }
        const letter = document.createElement("span");
        letter.className = "letter";
        cell.appendChild(letter);
        const cursor = document.createElement("span");
        cursor.className = "cursor";
        cell.appendChild(cursor);
      }
      grid.appendChild(cell);
      game.cells.push(cell);
    }
    const across = $("across-list");
    const down = $("down-list");
    across.textContent = "";
    down.textContent = "";
    for (const word of game.numbering.across.concat(game.numbering.down)) {
      const li = document.createElement("li");
      const n = document.createElement("span");
      n.className = "n";
      n.textContent = String(word.number);
      const t = document.createElement("span");
      t.className = "t";
      t.textContent = word.text;
      const here = document.createElement("span");
      here.className = "here";
      li.append(n, t, here);
      word.element = li;
      (word.across ? across : down).appendChild(li);
    }
  }

  function drawCell(i) {
    const cell = game.cells[i];
    if (!cell || game.puz.blocks[i]) return;
    const letter = cell.querySelector(".letter");
    letter.textContent = game.fill[i];
    letter.classList.toggle("long", game.fill[i].length > 1);
    cell.classList.toggle("pencil", game.pencil[i]);
    cell.classList.toggle("wrong", game.marks[i] === 1);
    cell.classList.toggle("revealed", game.marks[i] === 2);
  }

  function drawRoster() {
    const roster = $("roster");
    roster.textContent = "";
    for (const player of game.players) {
      const li = document.createElement("li");
      const name = document.createElement("span");
      name.className = "name";
      name.textContent = player.name;
      li.append(avatar(player), name);
      roster.appendChild(li);
    }
  }

  function drawClues() {
    for (const word of game.numbering.across.concat(game.numbering.down)) {
      const filled = word.cells.every((i) => game.fill[i] !== "");
      word.element.classList.toggle("filled", filled);
    }
  }

  // Cursors, words and clue marks of the players shown.
  function drawPlaces() {
    const players = shownPlayers();
    const squares = game.cells.length;
    const highlight = new Array(squares).fill(null);
    const cursor = new Array(squares).fill(null);
    const onWord = new Map();
    for (const player of players) {
      if (player.cursor < 0 || player.cursor >= squares) continue;
      cursor[player.cursor] = colorOf(player);
      const word = wordOf(player);
      if (!word) continue;
      for (const i of word.cells) highlight[i] = colorOf(player);
      if (!onWord.has(word)) onWord.set(word, []);
      onWord.get(word).push(player);
    }
    for (let i = 0; i < squares; i++) {
      if (game.puz.blocks[i]) continue;
      const cell = game.cells[i];
      cell.style.background = highlight[i] ? tint(highlight[i], cursor[i] ? 0.45 : 0.22) : "";
      cell.querySelector(".cursor").style.borderColor = cursor[i] || "transparent";
    }
    for (const word of game.numbering.across.concat(game.numbering.down)) {
      const here = onWord.get(word) || [];
      const li = word.element;
      li.style.borderLeftColor = here.length ? colorOf(here[0]) : "transparent";
      li.style.background = here.length ? tint(colorOf(here[0]), 0.28, kPanelColor) : "";
      const marks = li.querySelector(".here");
      marks.textContent = "";
      for (const player of here) marks.appendChild(avatar(player));
    }
    // Each list shows the first clue someone is on (the host's, when the host is on one).
    for (const list of [$("across-list"), $("down-list")]) {
      const item = [...onWord.keys()].map((word) => word.element).find((element) => element.parentNode === list);
      if (item) showWhole(list, item);
    }
    drawMirrorClue(players[0]);
  }

  // Scrolls the list as little as needed for the item to show whole, keeping
  // the first clue shown whole too.
  function showWhole(list, item) {
    const top = item.offsetTop;
    const bottom = top + item.offsetHeight;
    let scroll = list.scrollTop;
    if (top < scroll) scroll = top;
    else if (bottom > scroll + list.clientHeight) scroll = bottom - list.clientHeight;
    else return;
    for (const other of list.children) {
      if (other.offsetTop >= scroll) {
        list.scrollTop = Math.min(other.offsetTop, top);
        return;
      }
    }
  }

  function drawMirrorClue(player) {
    const word = player ? wordOf(player) : null;
    const label = $("mirror-label");
    label.textContent = word ? word.number + (word.across ? "A" : "D") : "";
    label.style.background = player ? colorOf(player) : "";
    $("mirror-text").textContent = word ? word.text : "";
  }

  function drawAll() {
    for (let i = 0; i < game.cells.length; i++) drawCell(i);
    drawRoster();
    drawClues();
    drawPlaces();
  }

  function setView(next) {
    view = next === "mirror" ? "mirror" : "party";
    $("game").classList.toggle("mirror", view === "mirror");
    $("game").classList.toggle("party", view === "party");
    for (const button of document.querySelectorAll(".views button")) {
      button.setAttribute("aria-pressed", String(button.dataset.view === view));
    }
    if (game) {
      drawPlaces();
      layout();
    }
  }

  // The largest squares that fit the board's area.
  function layout() {
    if (!game || $("game").hidden) return;
    const board = $("board");
    const border = 8;
    const size = Math.floor(Math.min((board.clientWidth - border) / game.puz.width,
                                     (board.clientHeight - border) / game.puz.height));
    document.documentElement.style.setProperty("--cell", Math.max(8, size) + "px");
  }

  // ---- Code entry -------------------------------------------------------------

  function typedCode(text) {
    let code = "";
    for (const ch of text.toUpperCase()) if (kCodeAlphabet.includes(ch)) code += ch;
    return code.slice(0, kCodeLength);
  }

  function submitCode() {
    const code = typedCode($("code-input").value);
    if (code.length !== kCodeLength) {
      const line = $("entry-message");
      line.textContent = texts.codeHint;
      line.hidden = false;
      return;
    }
    join(code, relayFromPage());
  }

  // ---- The Cast receiver --------------------------------------------------------

  // A message from the sender on our namespace: which game to watch, or a new view.
  function handleCastMessage(data) {
    let message = data;
    if (typeof data === "string") {
      try {
        message = JSON.parse(data);
      } catch (e) {
        return;
      }
    }
    if (!isPlainObject(message)) return;
    if (message.t === "view") {
      setView(message.view);
    } else if (message.t === "watch") {
      const code = typeof message.code === "string" ? message.code.toUpperCase() : "";
      const relay = typeof message.relay === "string" ? message.relay : "";
      if (!/^[A-Z0-9]{1,16}$/.test(code) || !/^wss?:\/\/[^\s/?#]+(\/[^\s?#]*)?$/.test(relay)) return;
      setView(message.view);
      join(code, relay);
    }
  }

  // On a Cast device the receiver library is loaded and told about our
  // namespace; in any other browser the page is a plain web page.
  function startCastReceiver() {
    if (!/CrKey/.test(navigator.userAgent)) return;
    const script = document.createElement("script");
    script.src = kCastReceiverLibrary;
    script.onload = () => {
      const framework = window.cast && window.cast.framework;
      if (!framework) return;
      const context = framework.CastReceiverContext.getInstance();
      context.addCustomMessageListener(kCastNamespace, (event) => handleCastMessage(event.data));
      const options = new framework.CastReceiverOptions();
      options.customNamespaces = { [kCastNamespace]: framework.system.MessageType.JSON };
      options.disableIdleTimeout = true;
      context.start(options);
    };
    document.head.appendChild(script);
  }

  // ---- Start ---------------------------------------------------------------------

  function start() {
    const input = $("code-input");
    input.addEventListener("input", () => {
      const code = typedCode(input.value);
      if (input.value !== code) input.value = code;
      // A remote has no Enter key to spare: six characters are enough.
      if (code.length === kCodeLength) submitCode();
    });
    $("code-form").addEventListener("submit", (event) => {
      event.preventDefault();
      submitCode();
    });
    $("another-code").addEventListener("click", () => showEntry(""));
    for (const button of document.querySelectorAll(".views button")) {
      button.addEventListener("click", () => setView(button.dataset.view));
    }
    window.addEventListener("resize", layout);
    // The Mirror clue's height changes with the clue: the board fits again.
    if (window.ResizeObserver) new ResizeObserver(layout).observe($("board"));
    setView("party");
    showEntry("");
    startCastReceiver();
  }

  window.wordlarkTv = { handleCastMessage };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
