// The page's audio: the sound's module in an audio worklet, one render quantum (128 frames) at a
// time, in place. Its input (the microphone, the demo voice or a file; none is silence) is the
// voice; its two outputs the texture. It tells the page the peaks for the meters every eight
// quanta and, while recording, every quantum it played.

import { Halvorine } from './halvorine.mjs';

class HalvorineProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, values, seed } = options.processorOptions;
    this.sound = Halvorine.loadNow(module);
    values.forEach((value, index) => this.sound.set(index, value));
    this.sound.seed(seed);
    this.sound.prepare(sampleRate);
    this.recording = false;
    this.quanta = 0;
    this.peaks = new Float32Array(7);   // the voice, the five engines, the output
    this.port.onmessage = ({ data }) => {
      for (const [index, value] of data.set ?? [])
        this.sound.set(index, value);
      if ('recording' in data)
        this.recording = data.recording;
    };
  }

  process(inputs, outputs) {
    const input = inputs[0], output = outputs[0];
    const frames = output[0].length;
    const left = this.sound.left, right = this.sound.right;
    if (input.length > 0) {
      left.set(input[0]);
      right.set(input[input.length > 1 ? 1 : 0]);
    } else {
      left.fill(0, 0, frames);
      right.fill(0, 0, frames);
    }
    this.sound.process(frames);

    const outL = this.sound.left.subarray(0, frames), outR = this.sound.right.subarray(0, frames);
    output[0].set(outL);
    if (output.length > 1)
      output[1].set(outR);

    for (let which = 0; which < 6; ++which)
      this.peaks[which] = Math.max(this.peaks[which], this.sound.peak(which));
    for (let i = 0; i < frames; ++i)
      this.peaks[6] = Math.max(this.peaks[6], Math.abs(outL[i]), Math.abs(outR[i]));
    if (this.recording)
      this.port.postMessage({ played: [outL.slice(), outR.slice()] });
    if (++this.quanta % 8 === 0) {
      this.port.postMessage({ peaks: Array.from(this.peaks) });
      this.peaks.fill(0);
    }
    return true;
  }
}

registerProcessor('halvorine', HalvorineProcessor);
