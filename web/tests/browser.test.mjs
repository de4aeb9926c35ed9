// The page in Chromium and in Firefox, headless: it loads clean and takes the SIMD128 module, its
// worklet renders offline exactly as node renders the same module, it hears a (fake) microphone,
// its controls and presets reach the sound, it records what it played, it says so when the
// microphone is refused and the demo voice still plays, and it runs at the rates a sound card
// may have.
//
//   node --test web/tests/browser.test.mjs   (HALVORINE_SITE: the built page, build-web/site;
//   HALVORINE_CHROMIUM, HALVORINE_FIREFOX: the browsers)
//
// Each browser is started once for the file (Firefox once more, for the refused microphone) and
// closed after; the page is served on 127.0.0.1 at a free port.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Halvorine } from '../module/halvorine.mjs';
import { readWav } from '../module/wav.mjs';
import { serve } from '../node/server.mjs';
import { browsers, openPage } from './support/browsers.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = process.env.HALVORINE_SITE ?? join(root, 'build-web', 'site');
const work = mkdtempSync(join(tmpdir(), 'halvorine-browser-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const demoVoice = join(site, 'Singer1.wav');
const simdModule = 'halvorine-simd128.wasm';
const floor = -60;            // the meters' floor, in dB
const renderSeconds = 3;      // the demo voice (2.15 s) and the start of its tail
const seed = 7;
const renderRates = [48000, 44100, 96000];

// The demo voice at a rate, as 32-bit float: the offline renders' input, the same file for the
// browser and for node.
const fixtures = new Map(renderRates.map((rate) => {
  const file = join(work, `voice-${rate}.wav`);
  execFileSync('sox', [demoVoice, '-r', String(rate), '-e', 'floating-point', '-b', '32', file]);
  return [`voice-${rate}.wav`, readFileSync(file)];
}));

// Chromium's fake microphone plays a file in a loop: the demo voice as a sound card would give
// it, 48 kHz 16-bit.
const microphoneVoice = join(work, 'microphone.wav');
execFileSync('sox', [demoVoice, '-r', '48000', '-b', '16', microphoneVoice]);

const sound = await Halvorine.load(readFileSync(join(site, simdModule)));
const parameters = sound.parameters, presets = sound.presets;
const defaults = parameters.map((p) => p.defaultValue);
const index = Object.fromEntries(parameters.map((p) => [p.id, p.index]));

// node's render of a module: the values set, the seed, the rate, then 128-frame blocks with both
// channels the input (silence after it), as the worklet's quanta are.
function nodeRender(moduleBytes, rate, values, renderSeed, input, frames) {
  const module = new WebAssembly.Module(moduleBytes);
  const render = Halvorine.loadNow(module);
  values.forEach((value, i) => render.set(i, value));
  render.seed(renderSeed);
  render.prepare(rate);
  const left = new Float32Array(frames), right = new Float32Array(frames);
  for (let at = 0; at < frames; at += 128) {
    const inL = render.left, inR = render.right;
    for (let i = 0; i < 128; ++i)
      inL[i] = inR[i] = at + i < input.length ? input[at + i] : 0;
    render.process(128);
    left.set(render.left.subarray(0, 128), at);
    right.set(render.right.subarray(0, 128), at);
  }
  return { left, right };
}

// The first sample whose bits differ, or -1.
function firstDifference(a, b) {
  const x = new Uint32Array(a.buffer, a.byteOffset, a.length), y = new Uint32Array(b.buffer, b.byteOffset, b.length);
  if (x.length !== y.length)
    return Math.min(x.length, y.length);
  for (let i = 0; i < x.length; ++i)
    if (x[i] !== y[i])
      return i;
  return -1;
}

// A line for the report of a run (what a test saw).
const note = (t, text) => t?.diagnostic?.(text);

const peakOf = (samples) => samples.reduce((m, x) => Math.max(m, Math.abs(x)), 0);

// Bytes out of the page: base64 in chunks (a page's string is what both protocols carry well).
const pageBytes = `(bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}`;
const fromBase64 = (text) => new Uint8Array(Buffer.from(text, 'base64'));

// The page's meters in dB as it shows them: the voice (data-peak 0) and the output.
const meter = (page, which) => page.$eval(`.meter[data-peak="${which}"]`, (m) => Number(m.getAttribute('aria-valuenow')));

function untilMeters(page, test, what) {
  return page.waitForFunction(`(${test})(Number(document.querySelector('.meter[data-peak="0"]').getAttribute('aria-valuenow')),
                                        Number(document.querySelector('.meter[data-peak="output"]').getAttribute('aria-valuenow')))`,
                              { timeout: 15000, polling: 50 })
    .catch((error) => { throw new Error(`${what}: ${error.message}`); });
}

// The loudest a meter showed while the page played for a while.
const loudest = (page, which, milliseconds) => page.evaluate(async (which, milliseconds) => {
  const shown = document.querySelector(`.meter[data-peak="${which}"]`);
  let most = -Infinity;
  for (const end = performance.now() + milliseconds; performance.now() < end; await new Promise((r) => setTimeout(r, 25)))
    most = Math.max(most, Number(shown.getAttribute('aria-valuenow')));
  return most;
}, which, milliseconds);

const contextRate = async (page) => Number((await page.$eval('#status', (s) => s.textContent)).match(/at (\d+) Hz/)?.[1]);

// Records for a while through the page's buttons; the download link's WAV, read, and how long
// the recording lasted as node saw it.
async function record(page, milliseconds) {
  const before = await page.$eval('#download', (a) => a.href);
  await page.click('#record');
  const started = performance.now();
  await new Promise((r) => setTimeout(r, milliseconds));
  await page.click('#record');
  const seconds = (performance.now() - started) / 1000;
  await page.waitForFunction((before) => { const a = document.getElementById('download'); return !a.hidden && a.href !== before; },
                             { timeout: 10000 }, before);
  const bytes = await page.evaluate(`(async () => {
    const blob = await (await fetch(document.getElementById('download').href)).arrayBuffer();
    return (${pageBytes})(new Uint8Array(blob));
  })()`);
  return { wav: readWav(fromBase64(bytes)), seconds };
}

function assertHoldsSound(wav, rate, seconds, what) {
  assert.equal(wav.sampleRate, rate, `${what}: the WAV's rate`);
  assert.equal(wav.channels, 2, `${what}: stereo`);
  const length = wav.left.length / rate;
  assert.ok(length > 0.25 * seconds && length < seconds + 0.5, `${what}: ${length} s recorded over ${seconds} s`);
  for (const channel of [wav.left, wav.right]) {
    assert.ok(channel.every(Number.isFinite), `${what}: finite`);
    const peak = peakOf(channel);
    assert.ok(peak > 1e-2 && peak <= 1, `${what}: peak ${peak}`);
  }
}

const server = await serve(site, { fixtures, log: true });

describe('the page in the browsers', { concurrency: false }, () => {
  after(() => server.close());

  for (const [name, kind] of Object.entries(browsers)) {
    describe(`in ${name}`, { concurrency: false }, () => {
      let browser, hearing;
      const url = `${server.origin}/`;
      before(async () => {
        browser = await kind.launch(microphoneVoice);
        hearing = await kind.hearing(browser, server.origin);
      });
      after(() => browser?.close());

      it('loads with no error, ready, on the SIMD128 module, its controls made from the table', async (t) => {
        const from = server.requests.length;
        const { page, problems } = await openPage(hearing, url);
        const shown = await page.evaluate(() => ({
          status: document.getElementById('status').textContent,
          module: document.documentElement.dataset.module,
          message: document.getElementById('message').hidden,
          disabled: ['microphone', 'demo'].map((id) => document.getElementById(id).disabled),
          controls: [...document.querySelectorAll('[data-parameter]')].map((c) => ({
            id: c.dataset.parameter, min: c.min, max: c.max, value: c.value,
            entries: c.tagName === 'SELECT' ? [...c.options].map((o) => o.text) : [] })),
          presets: [...document.getElementById('preset').options].slice(1).map((o) => o.text),
        }));
        assert.equal(shown.status, 'SYS // READY');
        assert.equal(shown.module, simdModule);
        assert.ok(shown.message, 'no message');
        assert.deepEqual(shown.disabled, [false, false]);
        assert.deepEqual(shown.controls.map((c) => c.id).sort(), parameters.map((p) => p.id).sort());
        for (const c of shown.controls) {
          const p = parameters[index[c.id]];
          assert.equal(Number(c.value), p.defaultValue, c.id);
          if (p.entries.length > 0)
            assert.deepEqual(c.entries, p.entries, c.id);
          else
            assert.deepEqual([Number(c.min), Number(c.max)], [p.minimum, p.maximum], c.id);
        }
        assert.deepEqual(shown.presets, presets.map((p) => p.name));
        note(t, `${shown.status}, ${shown.module}, ${shown.controls.length} controls, ${shown.presets.length} presets`);
        await page.close();
        assert.deepEqual(problems, []);
        assert.deepEqual(server.requests.slice(from).filter((r) => r.status >= 400), []);
      });

      it('takes every fader to both ends of its range by the keyboard', async () => {
        const { page, problems } = await openPage(hearing, url);
        const faders = parameters.filter((p) => p.entries.length === 0);
        for (const p of faders) {
          for (const [key, end] of [['End', p.maximum], ['Home', p.minimum]]) {
            await page.focus(`[data-parameter="${p.id}"]`);
            await page.keyboard.press(key);
            const shown = await page.$eval(`[data-parameter="${p.id}"]`, (c) => ({ value: Number(c.value), text: c.nextElementSibling.textContent }));
            assert.deepEqual(shown, { value: end, text: sound.valueText(p.index, end) }, `${p.id} by ${key}`);
          }
        }
        const address = new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
        assert.deepEqual(Object.fromEntries(address), Object.fromEntries(faders.map((p) => [p.id, String(p.minimum)])));
        await page.close();
        assert.deepEqual(problems, []);
      });

      // The page's own worklet (its module file, the node made as the page makes it) in an
      // OfflineAudioContext, fed the demo voice from an AudioBuffer, against node's render.
      describe('renders offline through its worklet as node renders the module, bit for bit', { concurrency: false }, () => {
        let page, problems;
        before(async () => ({ page, problems } = await openPage(hearing, url)));
        after(() => page?.close());

        const settings = [['the defaults', defaults], ['Broken Radio', presets.find((p) => p.name === 'Broken Radio').values]];
        for (const rate of renderRates) {
          for (const [setting, values] of settings) {
            it(`${setting} at ${rate} Hz`, async (t) => {
              const frames = 128 * Math.ceil(renderSeconds * rate / 128);
              const { file, samples } = await page.evaluate(`(async () => {
                const { soundNode } = await import('./app.mjs');
                const { readWav } = await import('./wav.mjs');
                const file = document.documentElement.dataset.module;
                const moduleBytes = await (await fetch(file)).arrayBuffer();
                const voice = readWav(new Uint8Array(await (await fetch('fixtures/voice-${rate}.wav')).arrayBuffer())).left;
                const context = new OfflineAudioContext(2, ${frames}, ${rate});
                const node = await soundNode(context, moduleBytes, ${JSON.stringify(values)}, ${seed});
                const buffer = new AudioBuffer({ numberOfChannels: 1, length: voice.length, sampleRate: ${rate} });
                buffer.copyToChannel(voice, 0);
                const source = new AudioBufferSourceNode(context, { buffer });
                source.connect(node);
                node.connect(context.destination);
                source.start(0);
                const rendered = await context.startRendering();
                const both = new Float32Array(2 * ${frames});
                both.set(rendered.getChannelData(0));
                both.set(rendered.getChannelData(1), ${frames});
                return { file, samples: (${pageBytes})(new Uint8Array(both.buffer)) };
              })()`);
              const got = new Float32Array(fromBase64(samples).buffer);
              const browserSide = { left: got.subarray(0, frames), right: got.subarray(frames) };

              const moduleBytes = readFileSync(join(site, file));
              const input = readWav(fixtures.get(`voice-${rate}.wav`)).left;
              const expected = nodeRender(moduleBytes, rate, values, seed, input, frames);
              for (const channel of ['left', 'right']) {
                const at = firstDifference(browserSide[channel], expected[channel]);
                assert.equal(at, -1, `${channel} differs first at sample ${at} of ${frames}: ` +
                                     `${browserSide[channel][at]} in ${name}, ${expected[channel][at]} in node`);
              }
              // Not silence, and not a render that any seed would give.
              assert.ok(peakOf(expected.left) > 0.1, `peak ${peakOf(expected.left)}`);
              const otherSeed = nodeRender(moduleBytes, rate, values, seed + 1, input, frames);
              const apart = firstDifference(browserSide.left, otherSeed.left);
              assert.notEqual(apart, -1, 'the seed makes no difference');
              note(t, `${file}: ${frames} frames of both channels equal, peak ${peakOf(expected.left).toFixed(3)}; ` +
                      `seed ${seed + 1} differs from sample ${apart}`);
              assert.deepEqual(problems, []);
            });
          }
        }
      });

      it('hears the microphone; its controls and presets reach the sound; it records what it played', async (t) => {
        const { page, problems } = await openPage(hearing, url);
        await page.click('#microphone');
        await untilMeters(page, (voice, output) => voice > -60 && output > -60, 'the voice and the output on their meters');
        const rate = await contextRate(page);
        assert.ok([44100, 48000, 88200, 96000].includes(rate), `the context's rate: ${rate}`);
        assert.equal(await page.$eval('#message', (m) => m.hidden), true);
        const voiceAtFirst = await loudest(page, 0, 1200);
        note(t, `at ${rate} Hz: meters ${await meter(page, 0)} dB (voice), ${await meter(page, 'output')} dB (output); ` +
                `the voice at most ${voiceAtFirst} dB`);

        // The output level to its minimum, by the keyboard: the output meter falls to its floor,
        // and what is recorded is within the limiter's ceiling at that gain.
        const master = parameters[index.master];
        await page.focus('[data-parameter="master"]');
        await page.keyboard.press('Home');
        await untilMeters(page, (voice, output) => output === -60, 'the output meter at its floor');
        const quiet = await page.evaluate(() => {
          const control = document.querySelector('[data-parameter="master"]');
          return { value: Number(control.value), text: control.nextElementSibling.textContent, address: location.hash };
        });
        assert.deepEqual(quiet, { value: master.minimum, text: sound.valueText(master.index, master.minimum),
                                  address: `#master=${master.minimum}` });
        const hushed = await record(page, 1000);
        const ceiling = 0.98 * 10 ** (master.minimum / 20);
        for (const channel of [hushed.wav.left, hushed.wav.right])
          assert.ok(peakOf(channel) <= ceiling * (1 + 1e-6), `recorded at the minimum: peak ${peakOf(channel)}, ceiling ${ceiling}`);
        note(t, `at the minimum output level: ${hushed.wav.left.length} frames recorded, peak ${peakOf(hushed.wav.left).toExponential(2)}`);

        // The input gain to its minimum: the voice's meter drops with it (by its 40 dB, where the
        // floor does not cut it short).
        await page.focus('[data-parameter="input"]');
        await page.keyboard.press('Home');
        assert.equal(await page.$eval('[data-parameter="input"]', (c) => Number(c.value)), parameters[index.input].minimum);
        await new Promise((r) => setTimeout(r, 300));   // the gain's ramp, and the meters' next readings
        const voiceTurnedDown = await loudest(page, 0, 1200);
        assert.ok(voiceTurnedDown <= Math.max(floor, voiceAtFirst - 30), `the voice at ${voiceAtFirst} dB, then ${voiceTurnedDown} dB`);
        note(t, `the input gain at its minimum: the voice at most ${voiceTurnedDown} dB`);

        // A preset: every control shows its value as the module tells it, the address holds it,
        // and the sound is back on the meters.
        const chosen = presets.findIndex((p) => p.name === 'Cathedral');
        await page.select('#preset', String(chosen));
        const controls = await page.$$eval('[data-parameter]', (all) => all.map((c) => ({
          id: c.dataset.parameter, value: Number(c.value),
          text: c.tagName === 'SELECT' ? c.selectedOptions[0].text : c.nextElementSibling.textContent })));
        for (const { id, value, text } of controls) {
          const p = parameters[index[id]], wanted = presets[chosen].values[p.index];
          assert.ok(Math.abs(value - wanted) < p.step / 2, `${id}: ${value}, the preset's ${wanted}`);
          assert.equal(text, p.entries.length > 0 ? p.entries[wanted] : sound.valueText(p.index, wanted), id);
        }
        const address = new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
        for (const p of parameters)
          assert.ok(Math.abs(Number(address.get(p.id) ?? p.defaultValue) - presets[chosen].values[p.index]) < p.step / 2, `${p.id} in the address`);
        await untilMeters(page, (voice, output) => voice > -60 && output > -60, 'the preset sounding');

        const heard = await record(page, 1500);
        assertHoldsSound(heard.wav, rate, heard.seconds, 'the recording');
        assert.equal(heard.wav.left.length % 128, 0, 'whole quanta');
        note(t, `Cathedral: ${heard.wav.left.length} frames (${(heard.wav.left.length / rate).toFixed(2)} s over ` +
                `${heard.seconds.toFixed(2)} s), peaks ${peakOf(heard.wav.left).toFixed(3)} ${peakOf(heard.wav.right).toFixed(3)}`);
        await page.close();
        assert.deepEqual(problems, []);
      });

      // A file chosen (as the drop zone's picker gives it, with no click that would let the page
      // sound): its download is the very file scripts/render-wasm writes with the same settings
      // (the page's module, blocks of 512, seed 1, 8 seconds of tail).
      it('renders a chosen file through the texture for download, as the renderer in node does', async (t) => {
        const { page, problems } = await openPage(hearing, `${url}#bloom_mode=4&master=-3`);
        const input = join(work, 'voice-44100.wav');
        const picker = await page.$('#file');
        await picker.uploadFile(input);
        await page.waitForFunction(() => !document.getElementById('rendered').hidden, { timeout: 60000, polling: 100 });
        const { fileName, bytes } = await page.evaluate(`(async () => {
          const link = document.getElementById('rendered');
          const blob = await (await fetch(link.href)).arrayBuffer();
          return { fileName: link.download, bytes: (${pageBytes})(new Uint8Array(blob)) };
        })()`);
        const downloaded = fromBase64(bytes);

        const expected = join(work, `rendered-${name}.wav`);
        execFileSync('node', [join(root, 'web', 'node', 'render.mjs'), join(site, simdModule), input, expected,
                              '--block', '512', '--seed', '1', '--tail', '8', '--set', 'bloom_mode=4', '--set', 'master=-3']);
        const wanted = readFileSync(expected);
        assert.equal(fileName, 'voice-44100-halvorine.wav');
        assert.equal(downloaded.length, wanted.length, 'the same length');
        assert.ok(Buffer.from(downloaded).equals(wanted), 'the same bytes');
        const wav = readWav(downloaded);
        assert.equal(wav.sampleRate, 44100);
        assert.equal(wav.left.length, readWav(readFileSync(input)).left.length + 8 * 44100, 'the file and its tail');
        note(t, `${fileName}: ${downloaded.length} bytes, equal to render-wasm's; ${wav.left.length} frames, peak ${peakOf(wav.left).toFixed(3)}`);
        await page.close();
        assert.deepEqual(problems, []);
      });

      // A browser without what the sound needs, as an old or locked-down one is: the page says so.
      for (const [missing, hide] of [['AudioWorklet', () => { delete window.AudioWorkletNode; }],
                                     ['WebAssembly', () => { delete window.WebAssembly; }]]) {
        it(`says plainly that it cannot sound without ${missing}`, async () => {
          const { page, problems } = await openPage(hearing, url, (p) => p.evaluateOnNewDocument(hide));
          assert.equal(await page.$eval('#status', (s) => s.textContent), 'SYS // OFFLINE');
          assert.match(await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent)), /needs WebAssembly and the Web Audio API's AudioWorklet/);
          assert.deepEqual(await page.$$eval('#microphone, #demo', (b) => b.map((x) => x.disabled)), [true, true]);
          await page.close();
          assert.deepEqual(problems, []);
        });
      }

      it('says the microphone was refused, and the demo voice still plays', async (t) => {
        const refusing = await kind.refusing(browser, server.origin);
        try {
          const { page, problems } = await openPage(refusing.context, url);
          await page.click('#microphone');
          await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 15000 });
          const text = await page.$eval('#message', (m) => m.textContent);
          assert.match(text, /microphone was refused/);
          assert.match(text, /demo voice still plays/);
          assert.equal(await meter(page, 0), floor, 'no voice');

          await page.click('#demo');
          await untilMeters(page, (voice, output) => voice > -60 && output > -60, 'the demo voice on the meters');
          assert.equal(await page.$eval('#message', (m) => m.hidden), true, 'the message gone');
          note(t, `"${text}"; then the demo: ${await meter(page, 0)} dB (voice), ${await meter(page, 'output')} dB (output)`);
          await page.close();
          assert.deepEqual(problems, []);
        } finally {
          await refusing.close();
        }
      });

      // A sound card at another rate: the page's AudioContext made at it (its constructor given
      // the rate before the page runs).
      for (const rate of [48000, 96000]) {
        it(`plays the demo voice in a context at ${rate} Hz and records at that rate`, async (t) => {
          const { page, problems } = await openPage(hearing, url, (page) => page.evaluateOnNewDocument((rate) => {
            const Live = window.AudioContext;
            window.AudioContext = class extends Live {
              constructor(options = {}) { super({ ...options, sampleRate: rate }); }
            };
          }, rate));
          await page.click('#demo');
          await untilMeters(page, (voice, output) => voice > -60 && output > -60, 'the demo voice on the meters');
          assert.equal(await contextRate(page), rate);
          const heard = await record(page, 1000);
          assertHoldsSound(heard.wav, rate, heard.seconds, 'the recording');
          note(t, `${heard.wav.left.length} frames (${(heard.wav.left.length / rate).toFixed(2)} s over ${heard.seconds.toFixed(2)} s), ` +
                  `peak ${peakOf(heard.wav.left).toFixed(3)}`);
          await page.click('#stop');
          await page.waitForFunction(() => document.getElementById('status').textContent === 'SYS // STANDBY', { timeout: 10000 });
          await page.close();
          assert.deepEqual(problems, []);
        });
      }
    });
  }
});
