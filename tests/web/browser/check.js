// The page in Debian's chromium, from the `tablet` namespace, against nodewright-web and 50
// simulated modules in the `site` namespace (set up by scripts/check-web.sh, which passes the
// addresses, tokens and programs in the environment). Each step prints its name; the first
// failure ends the run with its reason.
"use strict";
const {chromium} = require("playwright-core");
const {execFileSync} = require("child_process");
const assert = require("assert/strict");
const fs = require("fs");
const path = require("path");

const env = process.env;
const URL = env.NW_URL;  // https://10.77.2.1:8443/
const WORK = env.NW_WORK;
const ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
const TABLET = {width: 1280, height: 800};

const step = (name) => console.log("== " + name);

// nodewright-cli in the site namespace, on the modules' segment.
function siteCli(args) {
  return execFileSync("ip", ["netns", "exec", env.NW_SITE, env.NW_CLI, "--adapter", "lo",
    "--device-port", env.NW_DEVICE_PORT, "--local-port", "60001", ...args], {encoding: "utf8"});
}

async function open(name, token, locale) {
  const context = await chromium.launchPersistentContext(path.join(WORK, "profile-" + name), {
    executablePath: "/usr/bin/chromium", headless: true, args: ARGS, ignoreHTTPSErrors: true,
    viewport: TABLET, locale, acceptDownloads: true,
  });
  const page = context.pages()[0] || await context.newPage();
  page.on("pageerror", (e) => { console.log("page error: " + e.message); process.exitCode = 1; });
  await page.goto(URL + "login?token=" + token);
  assert.equal(page.url(), URL, "the log-in link leaves the token out of the address bar");
  await page.waitForSelector("#main:not([hidden])");
  return {context, page};
}

const status = (page) => page.locator("#status");
const rowCount = (page) => page.locator("#modules tbody tr").count();

async function expectStatus(page, text) {
  await page.waitForFunction((t) => document.getElementById("status").textContent.startsWith(t), text,
    {timeout: 30000}).catch(async () => {
    throw new Error("status is \"" + await status(page).textContent() + "\", wanted \"" + text + "\"");
  });
}

async function search(page) {
  await page.click("#search");
  await expectStatus(page, "Search device completed!");
  await page.waitForFunction(() => document.querySelectorAll("#modules tbody tr").length === 50);
}

async function confirmNaming(page, words) {
  const dialog = page.locator("#confirm");
  await dialog.waitFor({state: "visible"});
  const text = await page.locator("#confirm-text").textContent();
  for (const w of words) assert.ok(text.includes(w), "the confirmation names " + w + ": " + text);
  await page.click("#confirm-yes");
}

// The form's rows as the page shows them: each label's box, its text, and the box's kind of input.
const formRows = (page) => page.$$eval("#config label", (labels) => labels.map((l) => {
  const box = document.getElementById(l.htmlFor);
  const error = document.getElementById("e-" + box.name);
  return {box: box.id, text: l.textContent, tag: box.tagName, inputMode: box.inputMode,
    describedBy: box.getAttribute("aria-describedby"), alert: error && error.getAttribute("role")};
}));

// The rows the field document asks for: a list for the work mode, and an input with its error line
// otherwise (decimal keys for addresses, digits for ports).
const wantedRows = (fields, language) => fields.map((f) => {
  const list = f.kind === "work_mode";
  return {box: "f-" + f.key, text: f.label[language], tag: list ? "SELECT" : "INPUT",
    inputMode: {ipv4: "decimal", port: "numeric"}[f.kind] || "",
    describedBy: list ? null : "e-" + f.key, alert: list ? null : "alert"};
});

async function main() {
  const {context, page} = await open("operator", env.NW_OPERATOR_TOKEN, "en-US");

  step("the form has one row per field the server describes, in its order");
  const fields = await page.evaluate(async () => (await (await fetch("/api/v1/fields")).json()).fields);
  assert.ok(fields.length > 0, "the server describes the fields");
  assert.deepEqual(await formRows(page), wantedRows(fields, "en"));
  const firstOf = (kind) => fields.find((f) => f.kind === kind).key;

  step("the table fills with all 50 modules");
  await search(page);
  assert.equal(await rowCount(page), 50);

  step("nodewright-cli search from the tablet finds none (broadcasts stop at the router)");
  let cliRows = "";
  let cliCode = 0;
  try {
    cliRows = execFileSync(env.NW_CLI, ["--adapter", env.NW_TABLET_IF, "--device-port", env.NW_DEVICE_PORT,
      "--timeout-ms", "200", "search"], {encoding: "utf8", stdio: ["ignore", "pipe", "ignore"]});
  } catch (e) { cliCode = e.status; cliRows = e.stdout; }
  assert.equal(cliCode, 1, "the search from the tablet ends without modules");
  assert.ok(!cliRows.includes("02:00:00"), "no module rows from the tablet: " + cliRows);

  step("read, change the name and the IP, write");
  const mac = "02:00:00:00:00:03";
  const before = siteCli(["--json", "get", mac]);
  await page.click(`#modules tbody tr[data-mac="${mac}"]`);
  await expectStatus(page, "Successfully obtained configuration");
  assert.equal(await page.inputValue("#f-name"), "SIM MODULE 3");
  const [portKey, ipv4Key] = [firstOf("port"), firstOf("ipv4")];
  const kept = {port: await page.inputValue("#f-" + portKey), ipv4: await page.inputValue("#f-" + ipv4Key)};
  await page.fill("#f-name", "A name far too long for a module");
  await page.fill("#f-" + portKey, "65536");
  await page.fill("#f-" + ipv4Key, "192.168.1.256");
  await page.click("#write");
  assert.match(await page.textContent("#e-name"), /21 bytes/, "the 21-byte rule is shown");
  assert.equal(await page.textContent("#e-" + portKey), "A port 1-65535");
  assert.equal(await page.textContent("#e-" + ipv4Key), "Four numbers 0-255 joined by dots");
  await page.fill("#f-" + portKey, kept.port);
  await page.fill("#f-" + ipv4Key, kept.ipv4);
  assert.equal(await page.textContent("#e-" + portKey), "", "a good value clears its error");
  await page.fill("#f-name", "Line 3 gateway");
  await page.fill("#f-ip", "192.168.1.203");
  await page.click("#write");
  await confirmNaming(page, ["SIM MODULE 3", mac]);
  await expectStatus(page, "Configuration successful");

  step("the audit shows it");
  const auditRow = page.locator("#audit tbody tr", {hasText: mac}).first();
  await auditRow.waitFor();
  const auditText = await auditRow.textContent();
  assert.ok(auditText.includes("Line 3 gateway") && auditText.includes("192.168.1.203"), auditText);

  step("a search shows it");
  await search(page);
  const row = page.locator(`#modules tbody tr[data-mac="${mac}"]`);
  assert.match(await row.textContent(), /Line 3 gateway.*192\.168\.1\.203/);

  step("undo restores the module's block");
  await auditRow.locator("button").click();
  await confirmNaming(page, [mac]);
  await expectStatus(page, "Undone: the module holds the values read before");
  assert.equal(siteCli(["--json", "get", mac]), before, "the module reads as before the change");

  step("after the undo, the row and the form show the restored values");
  const restored = JSON.parse(before).module;
  await page.waitForFunction(([m, name]) => {
    const tr = document.querySelector(`#modules tbody tr[data-mac="${m}"]`);
    return tr && tr.cells[0].textContent === name;
  }, [mac, restored.name], {timeout: 10000});
  assert.equal(await row.locator("td").nth(1).textContent(), restored.ip);
  assert.equal(await page.inputValue("#f-name"), restored.name);
  assert.equal(await page.inputValue("#f-ip"), restored.ip);
  assert.ok((await page.textContent("#form-module")).startsWith(restored.name));

  step("reset after the confirmation");
  const resetMac = "02:00:00:00:00:05";
  await page.click(`#modules tbody tr[data-mac="${resetMac}"]`);
  await expectStatus(page, "Successfully obtained configuration");
  await page.click("#reset");
  await confirmNaming(page, ["SIM MODULE 5", resetMac]);
  await expectStatus(page, "Reset");

  step("a plan shows its diff, then applies");
  const planFile = path.join(WORK, "ports.csv");
  fs.writeFileSync(planFile, "mac,port\n02:00:00:00:00:07,4321\n02:00:00:00:00:08,4322\n");
  await page.setInputFiles("#plan-file", planFile);
  await expectStatus(page, "Plan read: 2 to change");
  const diff = await page.textContent("#plan-diff tbody");
  assert.ok(diff.includes("4321") && diff.includes("4322") && diff.includes("would change"), diff);
  await page.click("#plan-apply");
  await confirmNaming(page, ["2"]);
  await expectStatus(page, "Plan applied: 2 set");
  assert.equal(JSON.parse(siteCli(["--json", "get", "02:00:00:00:00:07"])).module.port, 4321);

  step("the backup downloaded equals nodewright-cli backup");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#backup-json")]);
  const webBackup = path.join(WORK, "web-backup.json");
  await download.saveAs(webBackup);
  const cliBackup = path.join(WORK, "cli-backup.json");
  siteCli(["backup", cliBackup]);
  const byMac = (file) => JSON.parse(fs.readFileSync(file, "utf8")).sort((a, b) => a.mac.localeCompare(b.mac));
  assert.deepEqual(byMac(webBackup), byMac(cliBackup));
  assert.equal(byMac(webBackup).length, 50);

  step("screenshots at tablet size, English and Chinese");
  fs.mkdirSync(env.NW_SCREENSHOTS, {recursive: true});
  await page.click(`#modules tbody tr[data-mac="02:00:00:00:00:02"]`);
  await expectStatus(page, "Successfully obtained configuration");
  await page.screenshot({path: path.join(env.NW_SCREENSHOTS, "web-en.png")});
  await page.selectOption("#language", "zh");
  assert.equal(await page.textContent("#modules-heading"), "模块列表");
  assert.equal(await page.textContent("#search"), "搜索模块");
  assert.equal(await page.textContent("#write"), "配置模块");
  assert.deepEqual(await formRows(page), wantedRows(fields, "zh"), "the labels follow the language");
  await page.click("#search");
  await expectStatus(page, "设备搜索完成!");
  await page.click(`#modules tbody tr[data-mac="02:00:00:00:00:02"]`);
  await expectStatus(page, "获取配置成功");
  await page.screenshot({path: path.join(env.NW_SCREENSHOTS, "web-zh.png")});
  await context.close();

  step("a viewer: the write buttons are disabled and the API answers 403");
  const viewer = await open("viewer", env.NW_VIEWER_TOKEN, "zh-CN");
  assert.equal(await viewer.page.textContent("#search"), "搜索模块", "Chinese from the browser's language");
  for (const id of ["#write", "#reset", "#plan-file", "#watch"]) {
    assert.ok(await viewer.page.isDisabled(id), id + " is disabled for a viewer");
  }
  const answer = await viewer.context.request.put(URL + "api/v1/modules/" + mac, {
    headers: {Authorization: "Bearer " + env.NW_VIEWER_TOKEN}, data: {name: "x"},
  });
  assert.equal(answer.status(), 403);
  await viewer.context.close();
  console.log("OK: every browser case passed");
}

main().catch((e) => { console.error("FAILED: " + (e && e.stack || e)); process.exit(1); });
