// The module's speed, the same in node and in a browser's page: a minute of a voice in blocks of
// 128 frames (a render quantum), both inputs the voice, then a minute of silence after it, each
// block written into the module, processed in place and read back as the page's worklet does.
// Three rounds, each from a freshly prepared instance (the same work, block for block): the cost
// of each minute per second of audio (its cheapest round); and the slowest block, taking for
// each block its quickest round (so that a block the system interrupted in one round does not
// count as the sound's) and for the figure the slowest of those after the first second (which
// compiles the code), with the time 99.9 % of the blocks stay within; in milliseconds, by the
// runtime's own clock.

export const block = 128;

export function measure(sound, voice, { rate = 48000, seconds = 60, seed = 1, rounds = 3 } = {}) {
  const blocks = Math.floor(seconds * rate / block), warmUp = Math.ceil(rate / block);
  const times = new Array(2 * blocks).fill(Infinity);
  let voiceCost = Infinity, silenceCost = Infinity;
  for (let round = 0; round < rounds; ++round) {
    sound.seed(seed);
    sound.prepare(rate);
    let at = 0, voiceTotal = 0, silenceTotal = 0;
    for (let b = 0; b < 2 * blocks; ++b) {
      const silent = b >= blocks;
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
      if (silent)
        silenceTotal += took;
      else
        voiceTotal += took;
      times[b] = Math.min(times[b], took);
    }
    voiceCost = Math.min(voiceCost, voiceTotal / seconds);
    silenceCost = Math.min(silenceCost, silenceTotal / seconds);
  }
  const figures = (from, to, cost) => {
    const sorted = times.slice(from, to).sort((a, b) => a - b);
    return { perSecond: cost, worstBlock: sorted.at(-1), block999: sorted[Math.floor(sorted.length * 0.999)] };
  };
  return { voice: figures(warmUp, blocks, voiceCost), silence: figures(blocks, 2 * blocks, silenceCost) };
}
