// The module's speed in node and in Debian's Chromium and Firefox (headless), for the module for
// every engine and the one for 128-bit SIMD: a minute of the voice and a minute of silence after
// it, in blocks of 128 frames (measure.mjs), each in a fresh instance. The page it measures in is
// served from this machine with the headers that isolate it across origins, so the browsers'
// clocks keep their finest steps (without them Chromium rounds to 0.1 ms, Firefox to 1 ms).
// Prints one JSON line per measurement.
//
//   node web/bench/speed.mjs SITE VOICE.wav [--seconds N] [--runtimes node,chromium,firefox] [--modules a.wasm,b.wasm]

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Halvorine } from '../module/halvorine.mjs';
import { readWav } from '../module/wav.mjs';
import { measure } from './measure.mjs';
import { serve } from '../node/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [site, voicePath, ...rest] = process.argv.slice(2);
if (!site || !voicePath) {
  process.stderr.write('usage: node web/bench/speed.mjs SITE VOICE.wav [--seconds N] [--runtimes node,chromium,firefox] [--modules ...]\n');
  process.exit(2);
}
const option = (name, fallback) => {
  const i = rest.indexOf(name);
  return i >= 0 && i + 1 < rest.length ? rest[i + 1] : fallback;
};
const seconds = Number(option('--seconds', '60'));
const runtimes = option('--runtimes', 'node,chromium,firefox').split(',');
const modules = option('--modules', 'halvorine.wasm,halvorine-simd128.wasm').split(',');
const voiceBytes = readFileSync(voicePath);

const report = (runtime, module, figures) => console.log(JSON.stringify({ runtime, module, ...figures }));

if (runtimes.includes('node')) {
  const voice = readWav(voiceBytes);
  for (const module of modules) {
    const sound = await Halvorine.load(readFileSync(join(site, module)));
    report('node', module, measure(sound, voice.left, { rate: voice.sampleRate, seconds }));
  }
}

const browsers = runtimes.filter((r) => r !== 'node');
if (browsers.length > 0) {
  const { default: puppeteer } = await import('puppeteer-core');
  const page = (name) => readFileSync(join(here, name));
  const server = await serve(site, {
    fixtures: new Map([['speed.html', page('speed.html')], ['measure.mjs', page('measure.mjs')], ['voice.wav', voiceBytes]]),
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } });
  const profile = mkdtempSync(join(tmpdir(), 'halvorine-speed-'));
  try {
    for (const runtime of browsers) {
      const browser = await puppeteer.launch(runtime === 'firefox'
        ? { browser: 'firefox', executablePath: process.env.HALVORINE_FIREFOX ?? '/usr/bin/firefox-esr', headless: true, userDataDir: join(profile, runtime) }
        : { executablePath: process.env.HALVORINE_CHROMIUM ?? '/usr/bin/chromium', headless: true, userDataDir: join(profile, runtime),
            args: ['--no-sandbox', '--no-first-run', '--disable-background-networking'] });
      try {
        for (const module of modules) {
          const tab = await browser.newPage();
          await tab.goto(`${server.origin}/fixtures/speed.html?module=${module}&seconds=${seconds}`);
          await tab.waitForFunction(() => document.getElementById('result').textContent.startsWith('{'), { timeout: 0, polling: 500 });
          const figures = JSON.parse(await tab.$eval('#result', (e) => e.textContent));
          if (figures.error)
            throw new Error(`${runtime}, ${module}: ${figures.error}`);
          report(runtime, module, figures);
          await tab.close();
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}
