// A file rendered offline through a module of its own, away from the page's thread (a long file
// would keep the page from answering): as the renderer renders it, in its blocks, with a tail of
// silence after it. Given { module, values, seed, sampleRate, left, right, tail, block }, it
// answers { left, right }, the rendered channels, or { error }.

import { Halvorine } from './halvorine.mjs';

onmessage = async ({ data }) => {
  try {
    const { module, values, seed, sampleRate, left: inLeft, right: inRight, tail, block } = data;
    const sound = await Halvorine.load(module);
    values.forEach((value, index) => sound.set(index, value));
    sound.seed(seed);
    sound.prepare(sampleRate);
    const total = inLeft.length + Math.round(tail * sampleRate);
    const left = new Float32Array(total), right = new Float32Array(total);
    for (let pos = 0; pos < total; pos += block) {
      const n = Math.min(block, total - pos);
      const blockLeft = sound.left, blockRight = sound.right;
      for (let i = 0; i < n; ++i) {
        const k = pos + i;
        blockLeft[i] = k < inLeft.length ? inLeft[k] : 0;
        blockRight[i] = k < inLeft.length ? inRight[k] : 0;
      }
      sound.process(n);
      left.set(sound.left.subarray(0, n), pos);
      right.set(sound.right.subarray(0, n), pos);
    }
    postMessage({ left, right }, [left.buffer, right.buffer]);
  } catch (error) {
    postMessage({ error: String(error) });
  }
};
