// bench/web.sh's browser side: opens the page through its log-in link, runs one search, and
// reports what the page saw (rows shown, longest task, last "rows" event to last row on screen).
"use strict";
const {chromium} = require("../tests/web/browser/node_modules/playwright-core");
const path = require("path");

const ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
const N = Number(process.env.NW_MODULES);

(async () => {
  const context = await chromium.launchPersistentContext(path.join(process.env.NW_WORK, "profile"), {
    executablePath: "/usr/bin/chromium", headless: true, args: ARGS, viewport: {width: 1280, height: 800},
  });
  const page = context.pages()[0] || await context.newPage();
  await page.addInitScript((n) => {
    window.__bench = {longest: 0, lastRowEvent: 0, lastRowShown: 0};
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__bench.longest = Math.max(window.__bench.longest, e.duration);
    }).observe({type: "longtask", buffered: true});
    const Original = window.EventSource;
    window.EventSource = function (url) {
      const source = new Original(url);
      source.addEventListener("rows", () => { window.__bench.lastRowEvent = performance.now(); });
      return source;
    };
    new MutationObserver(() => {
      const table = document.getElementById("modules");
      if (table && table.rows.length - 1 >= n && !window.__bench.lastRowShown) {
        window.__bench.lastRowShown = performance.now();
      }
    }).observe(document, {subtree: true, childList: true});
  }, N);
  await page.goto(process.env.NW_LINK);
  await page.waitForSelector("#main:not([hidden])");
  await page.click("#search");
  await page.waitForFunction((n) => document.querySelectorAll("#modules tbody tr").length >= n, N,
    {timeout: 120000, polling: 100});
  await page.waitForFunction(() => !document.getElementById("search").disabled, null, {timeout: 60000});
  const b = await page.evaluate(() => window.__bench);
  const shown = await page.locator("#modules tbody tr").count();
  const distinct = await page.evaluate(() => new Set([...document.querySelectorAll("#modules tbody tr")].map((tr) => tr.dataset.mac)).size);
  console.log(`rows shown: ${shown} of ${N} (${distinct} distinct MACs)`);
  // Chromium reports tasks of 50 ms and more only.
  console.log(b.longest > 0 ? `longest task: ${b.longest.toFixed(0)} ms` : "longest task: none of 50 ms or more");
  console.log(`last row event to last row on screen: ${(b.lastRowShown - b.lastRowEvent).toFixed(0)} ms`);
  await context.close();
})().catch((e) => { console.error("FAILED: " + e); process.exit(1); });
