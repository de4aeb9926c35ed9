// WAV files in and out, for the page and for rendering in node: PCM of 8 to 32 bits and 32- or 64-bit float in
// (WAVE_FORMAT_EXTENSIBLE too), read as the renderer's reader reads them (integers scaled by
// their full scale, which is exact in single precision); 32-bit float out.

export function readWav(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE')
    throw new Error('not a WAV file');
  let format = null, data = null;
  for (let at = 12; at + 8 <= bytes.length; ) {
    const id = tag(at), size = view.getUint32(at + 4, true), body = at + 8;
    if (id === 'fmt ') {
      let code = view.getUint16(body, true);
      if (code === 0xfffe && size >= 40)
        code = view.getUint16(body + 24, true);   // the subformat's first two bytes
      format = { code, channels: view.getUint16(body + 2, true), sampleRate: view.getUint32(body + 4, true),
                 bits: view.getUint16(body + 14, true) };
    } else if (id === 'data') {
      data = { at: body, size: Math.min(size, bytes.length - body) };
    }
    at = body + size + (size & 1);
  }
  if (format === null || data === null)
    throw new Error('a WAV file without its format or its audio');
  const { code, channels, bits } = format;
  const width = bits / 8;
  if (channels < 1 || !((code === 1 && [8, 16, 24, 32].includes(bits)) || (code === 3 && [32, 64].includes(bits))))
    throw new Error(`a WAV file of a kind not read here (format ${code}, ${bits} bits)`);
  const frames = Math.floor(data.size / (width * channels));
  const sample = (at) => {
    if (code === 3)
      return bits === 32 ? view.getFloat32(at, true) : Math.fround(view.getFloat64(at, true));
    switch (bits) {
      case 8: return (view.getUint8(at) - 128) / 128;
      case 16: return view.getInt16(at, true) / 32768;
      case 24: return ((view.getUint8(at) | view.getUint8(at + 1) << 8 | view.getInt8(at + 2) << 16)) / 8388608;
      default: return Math.fround(view.getInt32(at, true) / 2147483648);
    }
  };
  // The first channel and the last, as the renderer takes them.
  const left = new Float32Array(frames), right = new Float32Array(frames);
  for (let i = 0; i < frames; ++i) {
    const at = data.at + i * width * channels;
    left[i] = sample(at);
    right[i] = sample(at + (channels - 1) * width);
  }
  return { sampleRate: format.sampleRate, channels, left, right };
}

export function writeWav(sampleRate, left, right) {
  const frames = left.length, size = frames * 8;
  const bytes = new Uint8Array(58 + size);
  const view = new DataView(bytes.buffer);
  const put = (at, text) => { for (let i = 0; i < 4; ++i) bytes[at + i] = text.charCodeAt(i); };
  put(0, 'RIFF'); view.setUint32(4, 50 + size, true); put(8, 'WAVE');
  put(12, 'fmt '); view.setUint32(16, 18, true); view.setUint16(20, 3, true); view.setUint16(22, 2, true);
  view.setUint32(24, sampleRate, true); view.setUint32(28, sampleRate * 8, true); view.setUint16(32, 8, true);
  view.setUint16(34, 32, true); view.setUint16(36, 0, true);
  put(38, 'fact'); view.setUint32(42, 4, true); view.setUint32(46, frames, true);
  put(50, 'data'); view.setUint32(54, size, true);
  for (let i = 0; i < frames; ++i) {
    view.setFloat32(58 + 8 * i, left[i], true);
    view.setFloat32(62 + 8 * i, right[i], true);
  }
  return bytes;
}
