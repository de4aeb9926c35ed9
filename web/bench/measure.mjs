// The module's speed, the same in node and in a browser's page: a minute of a voice in blocks of
// 128 frames (a render quantum), both inputs the voice, then a minute of silence after it, each
// block written into the module, processed in place and read back as the page's worklet does.
// The cost of each minute per second of audio, and the slowest single block of each and the one
// slower than 99.9 % of them (after the first second, which compiles the code), in milliseconds,
// by the clock the runtime has.

export const block = 128;

export function measure(sound, voice, { rate = 48000, seconds = 60, seed = 1 } = {}) {
  sound.seed(seed);
  sound.prepare(rate);
  const blocks = Math.floor(seconds * rate / block), warmUp = Math.ceil(rate / block);
  let at = 0;
  const run = (silent) => {
    let total = 0;
    const times = [];
    for (let b = 0; b < blocks; ++b) {
      const start = performance.now();
      const left = sound.left, right = sound.right;
      for (let i = 0; i < block; ++i) {
        const x = silent ? 0 : voice[at];
        at = at + 1 < voice.length ? at + 1 : 0;
        left[i] = x;
        right[i] = x;
      }
      sound.process(block);
      let sum = 0;
      const outL = sound.left, outR = sound.right;
      for (let i = 0; i < block; ++i)
        sum += outL[i] + outR[i];
      const took = performance.now() - start;
      if (!Number.isFinite(sum))
        throw new Error('the module played something that is not a number');
      total += took;
      if (b >= warmUp)
        times.push(took);
    }
    times.sort((a, b) => a - b);
    return { perSecond: total / seconds, worstBlock: times.at(-1), block999: times[Math.floor(times.length * 0.999)] };
  };
  const voiced = run(false), silent = run(true);
  return { voice: voiced, silence: silent };
}
