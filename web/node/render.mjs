// Renders an audio file through the sound's WebAssembly module in node, as halvorine-render
// renders it natively: the same options with the same meaning, the same block by block
// processing in place, the same tail of silence, a stereo 32-bit float WAV out.
//
//   node web/node/render.mjs MODULE IN.wav OUT.wav [--preset NAME] [--set ID=VALUE ...]
//                            [--block N] [--seed N] [--tail SECONDS]

import { existsSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { Halvorine } from '../module/halvorine.mjs';
import { readWav, writeWav } from '../module/wav.mjs';

const maxTailSeconds = 3600;

const help = `Renders the WAV file IN through Halvorine's WebAssembly module into OUT (a stereo 32-bit float WAV),
at IN's sample rate, followed by a tail of silence, as halvorine-render renders it.
OUT is replaced only by a complete render.
Usage: scripts/render-wasm [OPTIONS] IN OUT

Options:
  -h,--help                   Print this help and exit
  --preset NAME               start from a factory preset; --set applies after it
  --set ID=VALUE ...          set a parameter to its real value (dB, 0..100, or a choice index); repeatable
  --block N                   block size, 1..65536 (default 512)
  --seed N                    seed of the pitch pattern generator (default 1)
  --tail SECONDS              seconds of silence processed after IN, 0..3600 (default 0)
`;

function fail(message, status = 2) {
  process.stderr.write(`render-wasm: ${message}\n`);
  process.exit(status);
}

// A whole string as a finite number (surrounding spaces allowed), as the renderer reads one.
function parseNumber(text) {
  const trimmed = text.trim();
  if (trimmed === '' || !/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed))
    return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

function parseInteger(text) {
  return /^[+-]?\d+$/.test(text) && Number.isSafeInteger(Number(text)) ? Number(text) : null;
}

// A value on its grid of 0.1, without a trailing ".0".
function formatNumber(value) {
  const tenths = Math.round(value * 10) / 10;
  return tenths === Math.floor(tenths) ? String(tenths) : tenths.toFixed(1);
}

function parseArguments(args) {
  const options = { files: [], settings: [], preset: null, block: 512, seed: 1, tail: 0 };
  for (let i = 0; i < args.length; ++i) {
    const arg = args[i];
    const value = () => {
      if (i + 1 >= args.length)
        fail(`${arg}: 1 required ${arg === '--set' ? 'ID=VALUE' : arg === '--preset' ? 'NAME' : arg === '--tail' ? 'SECONDS' : 'N'} missing (try --help)`);
      return args[++i];
    };
    if (arg === '--preset') options.preset = value();
    else if (arg === '--set') {
      const setting = value();
      if (!setting.includes('='))
        fail(`--set ${setting}: expected ID=VALUE`);
      options.settings.push(setting);
    } else if (arg === '--block') {
      const n = parseInteger(value());
      if (n === null || n < 1 || n > 65536)
        fail('--block: the block size must be a whole number from 1 to 65536');
      options.block = n;
    } else if (arg === '--seed') {
      const n = parseInteger(value());
      if (n === null)
        fail('--seed: the seed must be a whole number');
      options.seed = n;
    } else if (arg === '--tail') {
      const seconds = parseNumber(value());
      if (seconds === null || seconds < 0 || seconds > maxTailSeconds)
        fail('--tail: the tail must be a number of seconds from 0 to 3600');
      options.tail = seconds;
    } else if (arg === '--help' || arg === '-h') {
      process.stdout.write(help);
      process.exit(0);
    } else if (arg.startsWith('--'))
      fail(`unknown option ${arg} (try --help)`);
    else
      options.files.push(arg);
  }
  if (options.files.length !== 3)
    fail('expected IN and OUT (try --help)');
  return options;
}

const options = parseArguments(process.argv.slice(2));
const [modulePath, inPath, outPath] = options.files;
const sound = await Halvorine.load(readFileSync(modulePath));
const parameters = sound.parameters;

if (options.preset !== null) {
  const presets = sound.presets;
  const preset = presets.findIndex((p) => p.name === options.preset);
  if (preset < 0)
    fail(`--preset "${options.preset}": no such preset; presets: ${presets.map((p) => p.name).join(', ')}`);
  presets[preset].values.forEach((v, index) => sound.set(index, v));
}

for (const setting of options.settings) {
  const id = setting.slice(0, setting.indexOf('=')).trim();
  const text = setting.slice(setting.indexOf('=') + 1);
  const p = parameters.find((q) => q.id === id);
  if (p === undefined)
    fail(`unknown parameter ${id}; valid IDs: ${parameters.map((q) => q.id).join(', ')}`, 1);
  let value = parseNumber(text);
  if (value === null)
    fail(`--set ${id}: "${text}" is not a number`, 1);
  if (value < p.minimum || value > p.maximum) {
    value = Math.min(p.maximum, Math.max(p.minimum, value));
    process.stderr.write(`warning: ${id} clamped to ${formatNumber(value)}\n`);
  }
  const snapped = sound.snapped(p.index, value);
  if (Math.abs(snapped - value) > 1e-4)
    process.stderr.write(`warning: ${id} snapped to ${formatNumber(snapped)}${p.entries.length > 0 ? " (a choice's index is a whole number)" : ''}\n`);
  sound.set(p.index, value);
}

if (!existsSync(inPath))
  fail(`cannot find ${inPath}`, 1);
if (!existsSync(dirname(resolve(outPath))))
  fail(`cannot write ${outPath}: no such folder`, 1);
let input;
try {
  input = readWav(readFileSync(inPath));
} catch (error) {
  fail(`cannot read ${inPath}: ${error.message}`, 1);
}

const rate = input.sampleRate;
const total = input.left.length + Math.round(Math.min(maxTailSeconds, options.tail) * rate);
sound.seed(options.seed);
sound.prepare(rate);

const outLeft = new Float32Array(total), outRight = new Float32Array(total);
const mono = input.channels === 1;
for (let pos = 0; pos < total; ) {
  const n = Math.min(options.block, total - pos, sound.capacity);
  const left = sound.left, right = sound.right;
  for (let i = 0; i < n; ++i) {
    const k = pos + i;
    left[i] = k < input.left.length ? input.left[k] : 0;
    right[i] = k < input.left.length ? (mono ? left[i] : input.right[k]) : 0;
  }
  sound.process(n);   // may grow the module's memory (its first transform plans): the views again
  outLeft.set(sound.left.subarray(0, n), pos);
  outRight.set(sound.right.subarray(0, n), pos);
  pos += n;
}

// OUT is replaced only by a complete render.
const temporary = `${outPath}.partial-${process.pid}`;
try {
  writeFileSync(temporary, writeWav(rate, outLeft, outRight));
  renameSync(temporary, outPath);
} catch (error) {
  rmSync(temporary, { force: true });
  fail(`cannot write ${outPath}: ${error.message}`, 1);
}
