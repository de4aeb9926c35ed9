// The two browsers the page is tested in, headless, each with a profile of its own in a temporary
// folder (puppeteer's), driven by puppeteer-core: Chromium over its DevTools protocol, Firefox
// over WebDriver BiDi. Neither reaches past this machine: the page is served on 127.0.0.1 and the
// browsers' own services (updates, telemetry, remote settings) are off or point nowhere. Their
// autoplay policies are left as they ship: the page starts its sound from a click, as it must.

import puppeteer from 'puppeteer-core';

const chromiumPath = process.env.HALVORINE_CHROMIUM ?? '/usr/bin/chromium';
const firefoxPath = process.env.HALVORINE_FIREFOX ?? '/usr/bin/firefox-esr';

// Firefox without a sound server (none here, headless) loses its tab the moment an AudioContext
// starts; cubeb's mock context runs the graph on its own clock instead, as a sound card would.
const firefoxPrefs = {
  'media.cubeb.force_mock_context': true,
  'messaging-system.rsexperimentloader.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'browser.region.network.url': '',
};

const microphone = { permission: { name: 'microphone' } };

// Each browser as the tests use it:
//   launch(voice): the browser, its microphone a fake one (Chromium's plays the WAV file voice in
//     a loop; Firefox's is its fake device's tone, it takes no file);
//   hearing(browser, origin): a fresh browser context whose microphone is allowed;
//   refusing(browser, origin): a fresh browser context whose microphone is refused, and what to
//     close after it.
export const browsers = {
  chromium: {
    launch: (voice) => puppeteer.launch({
      executablePath: chromiumPath, headless: true,
      args: ['--no-sandbox', '--use-fake-device-for-media-stream',
             `--use-file-for-fake-audio-capture=${voice}`, '--disable-background-networking', '--no-first-run'],
    }),
    // No fake prompt (--use-fake-ui-for-media-stream): the site's permission decides, set
    // through the DevTools protocol as a listener's earlier answer would be kept.
    async hearing(browser, origin) {
      const context = await browser.createBrowserContext();
      await context.setPermission(origin, { ...microphone, state: 'granted' });
      return context;
    },
    async refusing(browser, origin) {
      const context = await browser.createBrowserContext();
      await context.setPermission(origin, { ...microphone, state: 'denied' });
      return { context, close: () => context.close() };
    },
  },
  firefox: {
    launch: (voice, prefs = {}) => puppeteer.launch({
      browser: 'firefox', executablePath: firefoxPath, headless: true,
      extraPrefsFirefox: { ...firefoxPrefs, 'media.navigator.streams.fake': true, 'media.navigator.permission.disabled': true, ...prefs },
    }),
    hearing: (browser) => browser.createBrowserContext(),
    // Firefox's BiDi sets no microphone permission, and a pref read at start decides: a browser
    // of its own whose microphone is blocked for every site, so getUserMedia is refused as a
    // listener's "Block" refuses it.
    async refusing() {
      const browser = await browsers.firefox.launch(null, { 'media.navigator.permission.disabled': false, 'permissions.default.microphone': 2 });
      return { context: await browser.createBrowserContext(), close: () => browser.close() };
    },
  },
};

// A page at url in a browser context, with what went wrong on it as it ran: console errors,
// uncaught errors, failed requests. beforeLoad(page) runs first (scripts for the new document).
export async function openPage(context, url, beforeLoad = async () => {}) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (entry) => { if (entry.type() === 'error') problems.push(`console: ${entry.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message ?? error}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()} ${request.failure()?.errorText ?? ''}`));
  await beforeLoad(page);
  await page.goto(url);
  await page.waitForFunction(() => /READY|FAULT|OFFLINE/.test(document.getElementById('status').textContent), { timeout: 20000 });
  return { page, problems };
}
