// The sound's WebAssembly modules (for every engine, and for 128-bit SIMD) in node, against the
// native renderer (its scalar path, the C library's functions one value at a time, in blocks of
// 128 as the page runs them, the same seed) and each other, on input that would break a careless
// sound, and render-wasm's refusals against the renderer's.
//
//   node --test web/tests/module.test.mjs   (HALVORINE_RENDER: the native renderer;
//   HALVORINE_COMPARE: the comparison tool; HALVORINE_WASM, HALVORINE_WASM_SIMD128: the modules)
//
// The C library of the module is not glibc: its sines, cosines, logarithms and tanh differ in
// the last bits for some inputs, so the renders are held to the bounds any change of
// implementation keeps (scripts/render-set --fidelity): the Drone, the Glitch and Pitch Evo at
// least 100 dB signal-to-difference, Bloom 90 while the voice sounds, the Ghost and the full mix
// (whose phase vocoder is chaotic) within 0.5 dB of median envelope difference, 3 dB at the 95th
// percentile and 1.5 dB in any third-octave band.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Halvorine } from '../module/halvorine.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const renderer = process.env.HALVORINE_RENDER ?? join(root, 'build', 'halvorine-render');
const compare = process.env.HALVORINE_COMPARE ?? join(root, 'build', 'halvorine-compare');
// The module for every engine and the one for 128-bit SIMD (whose single-precision sines and tanh
// are series of its own, in double precision).
const modules = {
  scalar: process.env.HALVORINE_WASM ?? join(root, 'build-web', 'scalar', 'web', 'halvorine.wasm'),
  simd128: process.env.HALVORINE_WASM_SIMD128 ?? join(root, 'build-web', 'simd128', 'web', 'halvorine-simd128.wasm'),
};
const work = mkdtempSync(join(tmpdir(), 'halvorine-wasm-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const voiceSeconds = 3, tail = 2;

// The sung vowel of scripts/render-set at a rate: a sawtooth glottal train gliding up a fifth,
// through three formant peaks.
function vowel(rate) {
  const file = join(work, `vowel-${rate}.wav`);
  execFileSync('sox', ['-R', '-n', '-r', String(rate), '-c', '1', '-b', '32', '-e', 'floating-point', file,
                       'synth', String(voiceSeconds), 'sawtooth', '196:294', 'vol', '0.12',
                       'equalizer', '730', '2q', '+12', 'equalizer', '1090', '2q', '+9', 'equalizer', '2440', '3q', '+6',
                       'fade', 't', '0.05', String(voiceSeconds), '0.4']);
  return file;
}

const engines = ['bloom', 'drone', 'glitch', 'evo', 'ghost'];
const alone = (engine, setting) => [...engines.filter((e) => e !== engine).flatMap((e) => ['--set', `${e}_level=0`]),
                                     '--set', setting];

// name, settings, bound: sdr N (dB) over the whole render, sdr-voice N (only while the voice
// sounds, the tail by its envelope), or envelope.
const cases = [
  ['defaults', [], 'envelope'],
  ['bloom-dark-cave', alone('bloom', 'bloom_mode=0'), 'sdr-voice 90'],
  ['bloom-glass', alone('bloom', 'bloom_mode=4'), 'sdr-voice 90'],
  ['drone-open-fifth', alone('drone', 'drone_mode=0'), 'sdr 100'],
  ['drone-overtones', alone('drone', 'drone_mode=2'), 'sdr 100'],
  ['glitch-granular', alone('glitch', 'glitch_mode=0'), 'sdr 100'],
  ['glitch-bug', alone('glitch', 'glitch_mode=2'), 'sdr 100'],
  ['evo-pure-sine', alone('evo', 'evo_mode=0'), 'sdr 100'],
  ['evo-hollow', alone('evo', 'evo_mode=2'), 'sdr 100'],
  ['ghost-long-wash', alone('ghost', 'ghost_mode=0'), 'envelope'],
  ['ghost-chorus', alone('ghost', 'ghost_mode=4'), 'envelope'],
  ['preset-cathedral', ['--preset', 'Cathedral'], 'envelope'],
  ['preset-broken-radio', ['--preset', 'Broken Radio'], 'envelope'],
];

// halvorine-compare's verdict, channel by channel: { sdr, median, p95, band }.
function measure(reference, other, span = []) {
  return execFileSync(compare, [...span, reference, other], { encoding: 'utf8' }).trim().split('\n').map((line) => {
    const f = line.split(/[ ,]+/);
    return { sdr: f[3] === 'inf' ? Infinity : Number(f[3]), median: Number(f[7]), p95: Number(f[10]), band: Number(f[14]), line };
  });
}

function withinEnvelope(channels, what) {
  for (const c of channels)
    assert.ok(c.median <= 0.5 && c.p95 <= 3 && c.band <= 1.5, `${what}: ${c.line}`);
}

for (const rate of [44100, 48000]) {
  test(`the module renders as the native renderer does, at ${rate} Hz`, async (t) => {
    const input = vowel(rate);
    for (const [name, settings, bound] of cases) {
      await t.test(name, () => {
        const native = join(work, `native-${rate}-${name}.wav`);
        const common = ['--seed', '7', '--tail', String(tail), '--block', '128', ...settings];
        execFileSync(renderer, [input, native, ...common], { env: { ...process.env, HALVORINE_ISA: 'scalar' }, stdio: 'pipe' });
        const renders = {};
        for (const [kind, module] of Object.entries(modules)) {
          renders[kind] = join(work, `${kind}-${rate}-${name}.wav`);
          execFileSync('node', [join(root, 'web', 'node', 'render.mjs'), module, input, renders[kind], ...common], { stdio: 'pipe' });
        }

        // Each module against the native render, and the two modules against each other.
        const pairs = [[native, renders.scalar, 'scalar'], [native, renders.simd128, 'simd128'], [renders.scalar, renders.simd128, 'scalar against simd128']];
        const [kind, decibels] = bound.split(' ');
        for (const [reference, other, which] of pairs) {
          const what = `${name} (${which})`;
          if (kind === 'envelope') {
            withinEnvelope(measure(reference, other), what);
            continue;
          }
          const voiceSpan = kind === 'sdr-voice' ? ['--to', String(voiceSeconds)] : [];
          for (const c of measure(reference, other, voiceSpan))
            assert.ok(c.sdr >= Number(decibels), `${what}: ${c.line}`);
          if (kind === 'sdr-voice')
            withinEnvelope(measure(reference, other, ['--from', String(voiceSeconds)]), `${what}, its tail`);
        }
      });
    }
  });
}

for (const [kind, module] of Object.entries(modules)) test(`any input gives finite samples within the limiter at any rate (${kind})`, async () => {
  const sound = await Halvorine.load(readFileSync(module));
  const inputs = {
    'not a number': () => NaN,
    infinity: (i) => (i % 2 ? Infinity : -Infinity),
    '1e30': (i) => (i % 3 === 0 ? 1e30 : -1e30),
    'a DC offset': () => 0.9,
    'a loud sine': (i) => Math.sin(i * 0.05),
  };
  for (const rate of [8000, 192000]) {
    for (const [what, sample] of Object.entries(inputs)) {
      sound.prepare(rate);
      let worst = 0;
      for (let block = 0, i = 0; block < Math.ceil(rate / 128); ++block) {
        const left = sound.left, right = sound.right;
        for (let k = 0; k < 128; ++k, ++i)
          left[k] = right[k] = sample(i);
        sound.process(128);
        for (const x of [...sound.left.subarray(0, 128), ...sound.right.subarray(0, 128)]) {
          assert.ok(Number.isFinite(x), `${what} at ${rate} Hz: ${x}`);
          worst = Math.max(worst, Math.abs(x));
        }
      }
      assert.ok(worst <= 0.98 + 1e-6, `${what} at ${rate} Hz: ${worst}`);
    }
  }
});

// render-wasm refuses what the renderer refuses, with the same words and exit status.
test('render-wasm refuses bad arguments as the renderer does', () => {
  const input = vowel(44100);
  const refusals = [
    [], [input], [input, 'out.wav', 'more.wav'], [input, 'out.wav', '--bogus'],
    [input, 'out.wav', '--block', '0'], [input, 'out.wav', '--block', 'x'], [input, 'out.wav', '--block'],
    [input, 'out.wav', '--seed', '1.5'], [input, 'out.wav', '--tail', '-1'], [input, 'out.wav', '--tail', '3601'],
    [input, 'out.wav', '--set', 'master'], [input, 'out.wav', '--set', 'nosuch=1'], [input, 'out.wav', '--set', 'master=abc'],
    [input, 'out.wav', '--preset', 'Nope'], [join(work, 'missing.wav'), 'out.wav'], [input, join(work, 'no', 'such', 'out.wav')],
  ];
  const run = (program, args) => {
    try {
      execFileSync(program[0], [...program.slice(1), ...args], { cwd: work, stdio: 'pipe' });
      return { status: 0, said: '' };
    } catch (error) {
      return { status: error.status, said: error.stderr.toString().replace(/^[\w-]+: /, '').trim() };
    }
  };
  for (const args of refusals) {
    const native = run([renderer], args);
    const wasm = run(['node', join(root, 'web', 'node', 'render.mjs'), modules.scalar], args);
    assert.notEqual(native.status, 0, args.join(' '));
    assert.deepEqual(wasm, native, args.join(' '));
  }
});

test('the table reaches the page as the hosts show it', async () => {
  const sound = await Halvorine.load(readFileSync(modules.scalar));
  const parameters = sound.parameters;
  assert.equal(parameters.length, 14);
  assert.deepEqual(parameters.map((p) => p.id), ['input', 'master', 'bloom_level', 'drone_level', 'glitch_level', 'evo_level',
    'ghost_level', 'bloom_mode', 'bloom_texture', 'drone_mode', 'glitch_mode', 'evo_mode', 'evo_pattern', 'ghost_mode']);
  assert.equal(sound.valueText(1, -6), '-6.0 dB');
  assert.equal(sound.valueText(8, 2), 'Ring Smash');
  assert.equal(parameters[13].entries.at(-1), 'Stutter Glitch');
  assert.equal(sound.presets.length, 10);
  assert.equal(sound.presets[1].name, 'Cathedral');
  sound.set(2, 33.33);
  assert.equal(sound.get(2), Math.fround(33.3));   // on the grid, as a host's parameter holds it
});
