// The page: a thin view over the JSON API. It shows what the server's outcome codes mean in the
// chosen language, checks the form's fields before sending, and never decides a module's fate.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  const IPV4 = /^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$/;
  const CP1252_EXTRA = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
  // Work a frame may spend putting rows on screen: the page keeps answering to input.
  const FRAME_BUDGET_MS = 8;
  // Rows per table body: the browser skips bodies off screen (content-visibility), so a frame's
  // layout costs the bodies it sees, not every row of the table.
  const CHUNK_ROWS = 100;

  let lang = localStorage.getItem("nw-lang") ||
      ((navigator.language || "en").toLowerCase().startsWith("zh") ? "zh" : "en");
  let session = null;
  const rows = [];          // in arrival order: {name, ip, mac, flags, key, tr}
  const byMac = new Map();  // MAC -> its rows (a module that answered twice has two)
  let drawn = 0;            // rows[0 .. drawn) have their table row
  const repaint = new Set();  // drawn rows whose cells changed since
  let frameAsked = false;
  let shownCount = 0;
  let selected = null;     // MAC of the chosen row
  let selectedTr = null;
  let loaded = null;       // {mac, module} as last read
  let plan = null;         // {text, type, modules}
  let auditEntries = [];
  let fields = [];          // the form's fields, from /api/v1/fields: {key, kind, size, label, modes}
  const fieldByKey = new Map();
  const fieldLabels = new Map();  // key -> its <label>

  const T = (key, vars = {}) => {
    let text = NW_TEXTS[lang][key] ?? NW_TEXTS.en[key] ?? key;
    for (const [k, v] of Object.entries(vars)) text = text.split("{" + k + "}").join(String(v));
    return text;
  };
  const say = (text) => { $("status").textContent = text; };
  const isOperator = () => session && session.role === "operator";

  async function api(method, path, body, type) {
    const headers = {};
    if (session && session.csrf && method !== "GET") headers["X-CSRF-Token"] = session.csrf;
    let payload;
    if (body !== undefined) {
      headers["Content-Type"] = type || "application/json";
      payload = typeof body === "string" ? body : JSON.stringify(body);
    }
    const res = await fetch(path, {method, headers, body: payload, credentials: "same-origin"});
    let data = {};
    try { data = await res.json(); } catch (e) { data = {}; }
    return {status: res.status, data};
  }

  // The sentence for an answer that did not succeed, chosen by its outcome code.
  function refusal(answer) {
    const code = answer.data.outcome || "failed";
    if (code === "busy") return T("busy", {running: answer.data.running || "?"});
    if (code === "bad_plan" || code === "bad_request") {
      const detail = (answer.data.errors || []).map((e) => (e.line ? e.line + ": " : "") + e.message).join("; ");
      return T(code, {detail});
    }
    if (code === "no_answer") return T("noAnswer");
    if (NW_TEXTS.en[code]) return T(code);
    return T("failed", {code});
  }

  // ---- language ----
  function applyLanguage() {
    document.documentElement.lang = lang === "zh" ? "zh-CN" : "en";
    document.querySelectorAll("[data-text]").forEach((el) => { el.textContent = T(el.dataset.text); });
    labelFields();
    $("language").value = lang;
    for (const row of rows) if (row.tr && row.flags.length) repaint.add(row);
    askFrame();
    renderAudit();
    showWho();
    countRows();
  }

  // ---- module table ----
  function clearRows() {
    rows.length = 0;
    byMac.clear();
    drawn = 0;
    repaint.clear();
    shownCount = 0;
    const table = $("modules");
    table.replaceChildren(table.tHead);
    selected = null;
    selectedTr = null;
    countRows();
  }

  function addRow(module) {
    const row = {name: module.name, ip: module.ip, mac: module.mac, flags: [], key: "", tr: null};
    rows.push(row);
    if (!byMac.has(row.mac)) byMac.set(row.mac, []);
    byMac.get(row.mac).push(row);
    askFrame();
  }

  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(drawFrame);
  }

  // Once a frame, for at most FRAME_BUDGET_MS: new rows go on screen (new bodies in one
  // fragment), then the rows whose cells changed are painted again. Nothing here reads layout, so
  // the browser lays the table out once, after the frame; what is left waits for the next frame.
  function drawFrame() {
    frameAsked = false;
    const until = performance.now() + FRAME_BUDGET_MS;
    const filter = filterText();
    const table = $("modules");
    const fragment = document.createDocumentFragment();
    let body = table.tBodies[table.tBodies.length - 1];
    while (drawn < rows.length && performance.now() < until) {
      if (drawn % CHUNK_ROWS === 0) {
        body = document.createElement("tbody");
        body.setAttribute("role", "rowgroup");
        fragment.appendChild(body);
      }
      const row = rows[drawn++];
      row.tr = rowElement(row);
      paintRow(row);
      row.tr.hidden = filter !== "" && !matches(row, filter);
      if (!row.tr.hidden) shownCount++;
      body.appendChild(row.tr);
    }
    table.appendChild(fragment);
    for (const row of repaint) {
      if (performance.now() >= until) break;
      repaint.delete(row);
      paintRow(row);
    }
    countRows();
    if (drawn < rows.length || repaint.size > 0) askFrame();
  }

  function rowElement(row) {
    const tr = document.createElement("tr");
    tr.tabIndex = 0;
    tr.dataset.mac = row.mac;
    tr.setAttribute("role", "row");
    tr.setAttribute("aria-selected", "false");
    for (let i = 0; i < 4; i++) tr.appendChild(document.createElement("td")).setAttribute("role", "cell");
    return tr;
  }

  function paintRow(row) {
    row.key = (row.name + "\n" + row.ip + "\n" + row.mac).toLowerCase();
    if (!row.tr) return;
    const cells = row.tr.cells;
    cells[0].textContent = row.name;
    cells[1].textContent = row.ip;
    cells[2].textContent = row.mac;
    const reason = row.flags.map((f) => T(f)).join("; ");
    cells[3].textContent = reason;
    row.tr.classList.toggle("conflict", row.flags.length > 0);
    if (reason) row.tr.title = reason; else row.tr.removeAttribute("title");
  }

  function rowsOf(mac) { return byMac.get(mac) || []; }

  function filterText() { return $("filter").value.trim().toLowerCase(); }

  function matches(row, filter) { return row.key.includes(filter); }

  // Only the rows whose state changes are touched, and layout is read nowhere.
  function applyFilter() {
    const filter = filterText();
    shownCount = 0;
    for (let i = 0; i < drawn; i++) {
      const row = rows[i];
      const hide = filter !== "" && !matches(row, filter);
      if (row.tr.hidden !== hide) row.tr.hidden = hide;
      if (!hide) shownCount++;
    }
    countRows();
  }

  function countRows() {
    $("count").textContent = T("count", {shown: shownCount, total: rows.length});
  }

  function choose(tr) {
    if (selectedTr) selectedTr.setAttribute("aria-selected", "false");
    tr.setAttribute("aria-selected", "true");
    selectedTr = tr;
    selected = tr.dataset.mac;
  }

  async function search() {
    $("search").disabled = true;
    say(T("searching"));
    const answer = await api("POST", "/api/v1/search");
    $("search").disabled = false;
    if (answer.status !== 200) return say(refusal(answer));
    // The event stream may have started late: the answer holds every row.
    if (rows.length !== answer.data.modules.length) {
      clearRows();
      answer.data.modules.forEach(addRow);
    }
    for (const w of answer.data.warnings) flagRow(w);
    say(answer.data.outcome === "completed" ? T("searchDone") : answer.data.outcome === "no_answer" ? T("searchNone") : refusal(answer));
  }

  function flagRow(warning) {
    for (const row of rowsOf(warning.mac)) {
      row.flags = warning.flags;
      if (row.tr) repaint.add(row);
    }
    askFrame();
  }

  // ---- the form ----
  // One row per field, in the server's order: its label, its box (a list for the work mode) and
  // the line its error shows on. Boxes and error lines are named f-<key> and e-<key>.
  function buildForm(list) {
    fields = list;
    fieldByKey.clear();
    fieldLabels.clear();
    const form = $("config");
    form.replaceChildren();
    for (const field of fields) {
      fieldByKey.set(field.key, field);
      const label = form.appendChild(document.createElement("label"));
      label.htmlFor = "f-" + field.key;
      fieldLabels.set(field.key, label);
      form.appendChild(fieldBox(field));
      const error = form.appendChild(document.createElement("span"));
      error.className = "error";
      if (field.kind !== "work_mode") {
        error.id = "e-" + field.key;
        error.setAttribute("role", "alert");
      }
    }
    labelFields();
  }

  function fieldBox(field) {
    if (field.kind === "work_mode") {
      const select = document.createElement("select");
      select.id = "f-" + field.key;
      select.name = field.key;
      for (const mode of field.modes) select.add(new Option(mode, mode));
      return select;
    }
    const input = document.createElement("input");
    input.id = "f-" + field.key;
    input.name = field.key;
    const inputMode = {ipv4: "decimal", port: "numeric"}[field.kind];
    if (inputMode) input.inputMode = inputMode;
    input.autocomplete = "off";
    input.setAttribute("aria-describedby", "e-" + field.key);
    return input;
  }

  function labelFields() {
    for (const field of fields) fieldLabels.get(field.key).textContent = field.label[lang] ?? field.label.en;
  }

  function nameBytes(text) {
    const gbk = session && session.code_page === 936;
    let bytes = 0;
    for (const ch of text) {
      const code = ch.codePointAt(0);
      if (code < 0x80) bytes += 1;
      else if (gbk) bytes += 2;
      else if (code <= 0xff || CP1252_EXTRA.includes(ch)) bytes += 1;
      else return -1;
    }
    return bytes;
  }

  // What is wrong with a field's value, by the field's kind; "" when nothing is.
  function fieldError(field, value) {
    switch (field.kind) {
      case "text": {
        const bytes = nameBytes(value);
        if (bytes < 0) return T("errNameChars");
        return bytes > field.size ? T("errName", {size: field.size, bytes}) : "";
      }
      case "ipv4":
        return IPV4.test(value) ? "" : T("errIp");
      case "port":
        return /^\d{1,5}$/.test(value) && +value >= 1 && +value <= 65535 ? "" : T("errPort");
      default:
        return "";
    }
  }

  function checkForm() {
    let ok = true;
    for (const field of fields) {
      const input = $("f-" + field.key);
      const error = fieldError(field, input.value.trim());
      input.setAttribute("aria-invalid", error ? "true" : "false");
      const note = $("e-" + field.key);
      if (note) note.textContent = error;
      if (error && ok) { input.focus(); ok = false; }
    }
    return ok;
  }

  function fillForm(mac, module) {
    loaded = {mac, module};
    for (const {key} of fields) $("f-" + key).value = String(module[key]);
    for (const note of document.querySelectorAll(".error")) note.textContent = "";
    $("form-module").textContent = module.name + " (" + mac + ")";
    for (const row of rowsOf(mac)) { row.name = module.name; row.ip = module.ip; paintRow(row); }
  }

  async function read(mac) {
    say("");
    const answer = await api("GET", "/api/v1/modules/" + encodeURIComponent(mac));
    if (answer.status === 200 && answer.data.module) {
      fillForm(mac, answer.data.module);
      return say(T("readOk"));
    }
    say(answer.data.outcome === "failed" ? T("readFailed") : refusal(answer));
  }

  function changedFields() {
    const changes = {};
    for (const {key} of fields) {
      const value = $("f-" + key).value.trim();
      if (!loaded || String(loaded.module[key]) !== value) changes[key] = value;
    }
    return changes;
  }

  function confirmAction(text) {
    return new Promise((resolve) => {
      const dialog = $("confirm");
      $("confirm-text").textContent = text;
      const done = (answer) => {
        $("confirm-yes").onclick = $("confirm-no").onclick = dialog.oncancel = null;
        dialog.close();
        resolve(answer);
      };
      $("confirm-yes").onclick = () => done(true);
      $("confirm-no").onclick = () => done(false);
      dialog.oncancel = () => done(false);
      dialog.showModal();
      $("confirm-no").focus();
    });
  }

  function chosenModule() {
    const mac = loaded ? loaded.mac : selected;
    const row = mac ? rowsOf(mac)[0] : null;
    return {mac, name: loaded ? loaded.module.name : row ? row.name : ""};
  }

  async function write() {
    const target = chosenModule();
    if (!target.mac || !loaded) return say(T("hint"));
    if (!checkForm()) return;
    const changes = changedFields();
    if (Object.keys(changes).length === 0) return say(T("unchanged"));
    if (!(await confirmAction(T("confirmWrite", target)))) return;
    const answer = await api("PUT", "/api/v1/modules/" + encodeURIComponent(target.mac), changes);
    const code = answer.data.outcome;
    if (code === "set") {
      say(T("writeOk"));
      const module = Object.assign({}, loaded.module, changes);
      fillForm(target.mac, module);
    } else if (code === "unchanged") {
      say(T("unchanged"));
    } else if (code === "write_failed" || code === "verify_failed") {
      say(T("writeFailed"));
    } else {
      say(refusal(answer));
    }
    loadAudit();
  }

  async function reset() {
    const target = chosenModule();
    if (!target.mac) return say(T("hint"));
    if (!(await confirmAction(T("confirmReset", target)))) return;
    const answer = await api("POST", "/api/v1/modules/" + encodeURIComponent(target.mac) + "/reset");
    if (answer.data.outcome === "completed") say(answer.data.confirmed ? T("resetOk") : T("resetUnconfirmed"));
    else say(refusal(answer));
    loadAudit();
  }

  // ---- plans ----
  function showPlan(document) {
    const body = $("plan-diff").tBodies[0];
    body.replaceChildren();
    for (const m of document.modules) {
      const changes = Object.entries(m.changes);
      const lines = changes.length ? changes : [["", {from: "", to: ""}]];
      for (const [field, change] of lines) {
        const tr = document_tr([m.mac, T(m.outcome), field, change.from, change.to]);
        body.appendChild(tr);
      }
    }
    $("plan-diff").hidden = false;
  }

  function document_tr(texts) {
    const tr = document.createElement("tr");
    for (const text of texts) {
      const td = document.createElement("td");
      td.textContent = text;
      tr.appendChild(td);
    }
    return tr;
  }

  async function planChosen() {
    const file = $("plan-file").files[0];
    $("plan-apply").disabled = true;
    if (!file) return;
    const text = await file.text();
    const type = /\.csv$/i.test(file.name) ? "text/csv" : "application/json";
    const answer = await api("POST", "/api/v1/plans?dry_run=1", text, type);
    if (answer.status !== 200) { $("plan-diff").hidden = true; return say(refusal(answer)); }
    plan = {text, type, modules: answer.data.modules.length};
    showPlan(answer.data);
    const n = (code) => answer.data.summary.outcomes[code] || 0;
    say(T("planChecked", {change: n("would_change"), same: n("unchanged"), bad: answer.data.summary.failed}));
    $("plan-apply").disabled = !isOperator() || n("would_change") === 0;
  }

  async function applyPlan() {
    if (!plan || !(await confirmAction(T("confirmApply", {n: plan.modules})))) return;
    $("plan-apply").disabled = true;
    const answer = await api("POST", "/api/v1/plans", plan.text, plan.type);
    if (answer.status !== 200) return say(refusal(answer));
    showPlan(answer.data);
    const n = (code) => answer.data.summary.outcomes[code] || 0;
    say(T("planApplied", {set: n("set") + n("reset_unconfirmed"), same: n("unchanged"), failed: answer.data.summary.failed}));
    loadAudit();
  }

  // ---- audit and undo ----
  async function loadAudit() {
    const answer = await api("GET", "/api/v1/audit?limit=200");
    if (answer.status === 200) { auditEntries = answer.data.entries; renderAudit(); }
  }

  function changesText(changes) {
    return Object.entries(changes || {}).map(([f, c]) => f + " " + c.from + " → " + c.to).join("; ");
  }

  function renderAudit() {
    const body = $("audit").tBodies[0];
    body.replaceChildren();
    for (const e of auditEntries) {
      const op = {set: "opSet", reset: "opReset", apply: "opApply", undo: "opUndo"}[e.operation] || e.operation;
      const tr = document_tr([e.time.replace("T", " ").replace("Z", ""), e.token, T(op), e.module,
                              changesText(e.changes), T(e.outcome)]);
      tr.cells[4].className = "changes";
      const cell = document.createElement("td");
      if (e.before && e.operation !== "reset") {
        const button = document.createElement("button");
        button.type = "button";
        button.className = "secondary change";
        button.textContent = T("undo");
        button.setAttribute("aria-label", T("undo") + " #" + e.id + " " + e.module);
        button.disabled = !isOperator();
        button.dataset.undo = e.id;
        button.onclick = () => undo(e);
        cell.appendChild(button);
      }
      tr.appendChild(cell);
      body.appendChild(tr);
    }
  }

  async function undo(entry) {
    if (!(await confirmAction(T("confirmUndo", {id: entry.id, mac: entry.module})))) return;
    const answer = await api("POST", "/api/v1/audit/" + entry.id + "/undo");
    if (answer.status === 200) say(answer.data.exact ? T("undoOk") : T("undoNotExact"));
    else say(refusal(answer));
    if (answer.data.config) showRestored(entry.module, answer.data.config);
    loadAudit();
  }

  // The module's row, and the form when it shows that module, take the values it holds now.
  function showRestored(mac, config) {
    if (loaded && loaded.mac === mac) return fillForm(mac, config);
    for (const row of rowsOf(mac)) { row.name = config.name; row.ip = config.ip; paintRow(row); }
  }

  // ---- watch ----
  async function setWatch() {
    const on = $("watch").checked;
    const seconds = Math.max(30, parseInt($("watch-interval").value, 10) || 60);
    const answer = await api("PUT", "/api/v1/watch", {interval_s: on ? seconds : 0});
    if (answer.status !== 200) { $("watch").checked = !on; return say(refusal(answer)); }
    say(on ? T("watchOn", {s: seconds}) : T("watchOff"));
  }

  function watchEvent(data) {
    if (data.round === undefined) { $("watch").checked = data.on; return; }
    if (!data.answered) return say(T(data.outcome));
    clearRows();
    data.present.forEach(addRow);
    say(T("watchEvent", {a: data.appeared.length, g: data.disappeared.length, c: data.changed.length}));
  }

  // ---- events ----
  function listen() {
    const events = new EventSource("/api/v1/events");
    const on = (name, handler) => events.addEventListener(name, (e) => handler(JSON.parse(e.data)));
    on("start", () => { clearRows(); say(T("searching")); });
    on("rows", (list) => list.forEach(addRow));
    on("warnings", (list) => list.forEach(flagRow));
    on("watch", watchEvent);
    on("audit", () => loadAudit());
  }

  // ---- session ----
  function showWho() {
    if (!session) return;
    const note = isOperator() ? "" : " — " + T("viewerNote");
    $("who").textContent = T("who", {name: session.name, role: session.role}) + note;
  }

  function applyRole() {
    for (const el of document.querySelectorAll(".change")) el.disabled = !isOperator();
    $("plan-apply").disabled = true;
  }

  async function start() {
    const answer = await api("GET", "/api/v1/session");
    if (answer.status === 401) {
      $("login").hidden = false;
      $("main").hidden = true;
      $("login-token").focus();
      return say(T("unauthenticated"));
    }
    if (answer.status !== 200) return say(refusal(answer));
    session = answer.data;
    if (!fields.length) {
      const described = await api("GET", "/api/v1/fields");
      if (described.status !== 200 || !Array.isArray(described.data.fields)) return say(refusal(described));
      buildForm(described.data.fields);
    }
    $("login").hidden = true;
    $("main").hidden = false;
    applyRole();
    showWho();
    listen();
    loadAudit();
    const watch = await api("GET", "/api/v1/watch");
    if (watch.status === 200) { $("watch").checked = watch.data.on; if (watch.data.on) $("watch-interval").value = watch.data.interval_s; }
    $("search").focus();
  }

  function wire() {
    $("language").onchange = () => { lang = $("language").value; localStorage.setItem("nw-lang", lang); applyLanguage(); };
    $("search").onclick = search;
    $("filter").oninput = applyFilter;
    const table = $("modules");
    table.addEventListener("click", (e) => {
      const tr = e.target.closest("tbody tr");
      if (tr) { choose(tr); read(tr.dataset.mac); }
    });
    table.addEventListener("keydown", (e) => {
      const tr = e.target.closest("tbody tr");
      if (!tr) return;
      if (e.key === "Enter" || e.key === " ") { e.preventDefault(); choose(tr); read(tr.dataset.mac); }
      const step = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
      if (step) {
        e.preventDefault();
        // Across the table's bodies; row 0 is the header.
        const all = table.rows;
        let i = tr.rowIndex + step;
        while (i > 0 && i < all.length && all[i].hidden) i += step;
        if (i > 0 && i < all.length) all[i].focus();
      }
    });
    $("config").addEventListener("input", (e) => {
      const field = fieldByKey.get(e.target.name);
      const note = field && $("e-" + field.key);
      if (!note) return;
      const error = fieldError(field, e.target.value.trim());
      e.target.setAttribute("aria-invalid", error ? "true" : "false");
      note.textContent = error;
    });
    $("config").addEventListener("submit", (e) => { e.preventDefault(); write(); });
    $("write").onclick = write;
    $("reset").onclick = reset;
    $("plan-file").onchange = planChosen;
    $("plan-apply").onclick = applyPlan;
    $("watch").onchange = setWatch;
    $("login-form").addEventListener("submit", async (e) => {
      e.preventDefault();
      const answer = await api("POST", "/login", {token: $("login-token").value});
      $("login-token").value = "";
      if (answer.status === 200) return start();
      say(refusal(answer));
    });
  }

  wire();
  applyLanguage();
  start();
})();
