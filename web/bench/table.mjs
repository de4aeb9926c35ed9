// The speed measurements (JSON lines of speed.mjs, and the native ones in the same shape) as one
// Markdown table, each cost beside the native paths'.
//
//   node web/bench/table.mjs MEASUREMENTS.jsonl

import { readFileSync } from 'node:fs';

const rows = readFileSync(process.argv[2], 'utf8').trim().split('\n').map((line) => JSON.parse(line));
const native = (path) => rows.find((r) => r.runtime === 'native' && r.module === path)?.voice.perSecond;
const scalar = native('scalar'), sse2 = native('sse2');
const ms = (x) => (x === undefined ? '–' : x.toFixed(x < 1 ? 3 : 1));
const times = (x, y) => (x === undefined || y === undefined ? '–' : `${(x / y).toFixed(2)}×`);

console.log('| runtime | module or path | voice, ms per s | × native scalar | × native SSE2 | silence after it, ms per s | worst 128-frame block, ms | 99.9 % of blocks within, ms |');
console.log('|---|---|---|---|---|---|---|---|');
for (const r of rows)
  console.log(`| ${r.runtime} | ${r.module} | ${ms(r.voice.perSecond)} | ${times(r.voice.perSecond, scalar)} | ${times(r.voice.perSecond, sse2)} | `
              + `${ms(r.silence.perSecond)} | ${ms(r.voice.worstBlock)} | ${ms(r.voice.block999)} |`);
