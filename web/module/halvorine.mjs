// The sound's module in JavaScript: instantiates halvorine.wasm (a WASI reactor) with the few
// system calls its C library may make, each answered here (no files, no environment, a clock
// for the random seed), and wraps its C interface. The same file serves the page's audio worklet
// and node.

// UTF-8 bytes as text (an audio worklet's scope has no TextDecoder; the texts read there are none).
const decode = (bytes) => new TextDecoder().decode(bytes);

// The WASI calls the module imports, answered without a system: the environment is empty, the
// clock is the host's, writes (a failed assertion's message) go to the console, exit throws.
function systemCalls(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    environ_get: () => 0,
    environ_sizes_get: (count, size) => { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return 0; },
    clock_time_get: (id, precision, time) => {
      const nanoseconds = BigInt(Math.round((globalThis.performance ? performance.timeOrigin + performance.now() : Date.now()) * 1e6));
      view().setBigUint64(time, nanoseconds, true);
      return 0;
    },
    fd_close: () => 0,
    fd_fdstat_get: () => 8,   // EBADF: no files
    fd_seek: () => 8,
    fd_write: (fd, iovs, count, written) => {
      let text = '', total = 0;
      for (let i = 0; i < count; ++i) {
        const base = view().getUint32(iovs + 8 * i, true), length = view().getUint32(iovs + 8 * i + 4, true);
        text += decode(new Uint8Array(memory().buffer, base, length).slice());
        total += length;
      }
      view().setUint32(written, total, true);
      console.error(text);
      return 0;
    },
    proc_exit: (code) => { throw new Error(`the sound's module stopped (${code})`); },
  };
}

export class Halvorine {
  // bytes: the module's file (an ArrayBuffer or a typed array), or a compiled WebAssembly.Module.
  static async load(bytes) {
    const module = bytes instanceof WebAssembly.Module ? bytes : await WebAssembly.compile(bytes);
    let exports = null;
    const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: systemCalls(() => exports.memory) });
    exports = instance.exports;
    exports._initialize();
    return new Halvorine(exports);
  }

  // The same at once, where waiting is not possible (an audio worklet's constructor).
  static loadNow(bytes) {
    const module = bytes instanceof WebAssembly.Module ? bytes : new WebAssembly.Module(bytes);
    let exports = null;
    exports = new WebAssembly.Instance(module, { wasi_snapshot_preview1: systemCalls(() => exports.memory) }).exports;
    exports._initialize();
    return new Halvorine(exports);
  }

  constructor(exports) {
    this.wasm = exports;
    this.capacity = exports.halvorine_block_frames();
  }

  text(pointer) {
    const bytes = new Uint8Array(this.wasm.memory.buffer, pointer);
    return decode(bytes.slice(0, bytes.indexOf(0)));
  }

  // The two channels of the module's block (views into its memory: take them again after a call
  // that may grow the memory, such as prepare).
  get left() { return new Float32Array(this.wasm.memory.buffer, this.wasm.halvorine_left(), this.capacity); }
  get right() { return new Float32Array(this.wasm.memory.buffer, this.wasm.halvorine_right(), this.capacity); }

  seed(seed) { this.wasm.halvorine_seed(seed); }
  prepare(sampleRate) { this.wasm.halvorine_prepare(sampleRate); }
  process(frames) { this.wasm.halvorine_process(frames); }
  peak(which) { return this.wasm.halvorine_peak(which); }
  set(index, value) { this.wasm.halvorine_set(index, value); }
  get(index) { return this.wasm.halvorine_get(index); }
  snapped(index, value) { return this.wasm.halvorine_snapped(index, value); }
  valueText(index, value) { return this.text(this.wasm.halvorine_text(index, value)); }

  // The parameter table and the factory presets, as the sound describes them.
  get parameters() {
    const all = [];
    for (let i = 0; i < this.wasm.halvorine_parameter_count(); ++i) {
      const entries = [];
      for (let e = 0; e < this.wasm.halvorine_parameter_entries(i); ++e)
        entries.push(this.text(this.wasm.halvorine_parameter_entry(i, e)));
      all.push({
        index: i,
        id: this.text(this.wasm.halvorine_parameter_id(i)),
        name: this.text(this.wasm.halvorine_parameter_name(i)),
        unit: this.text(this.wasm.halvorine_parameter_unit(i)),
        minimum: this.wasm.halvorine_parameter_minimum(i),
        maximum: this.wasm.halvorine_parameter_maximum(i),
        step: this.wasm.halvorine_parameter_step(i),
        defaultValue: this.wasm.halvorine_parameter_default(i),
        entries,
      });
    }
    return all;
  }

  get presets() {
    const all = [];
    for (let p = 0; p < this.wasm.halvorine_preset_count(); ++p) {
      const values = [];
      for (let i = 0; i < this.wasm.halvorine_parameter_count(); ++i)
        values.push(this.wasm.halvorine_preset_value(p, i));
      all.push({ name: this.text(this.wasm.halvorine_preset_name(p)), values });
    }
    return all;
  }
}
