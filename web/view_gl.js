// The shown picture drawn by WebGL: the game's 320x200 pixels are a texture, of which only the
// rows that changed are uploaded, and a fragment shader scales it to the canvas as the
// desktop's scaler does: each canvas pixel takes the colour of the game pixel it lies in, or,
// where it straddles an edge between two, both in proportion to how much of each it covers, so
// whole game pixels stay flat and only the edge rows and columns are blended. A canvas drawn
// this way costs the browser less per picture than a 2D canvas, whose pixels are copied into
// shared memory at each one.
'use strict';

window.PlonkViewGl = (function () {
  const vertexSource = `
    attribute vec2 corner;
    void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;
  // (The canvas pixel's left and right edges in game pixels: the game pixel the left one lies
  // in, and the share of the next one, 0 inside one game pixel.)
  const fragmentSource = `
    precision highp float;
    uniform sampler2D picture;
    uniform vec2 size;
    const vec2 game = vec2(320.0, 200.0);
    vec4 at(vec2 k) { return texture2D(picture, (k + 0.5) / game); }
    void main() {
      vec2 i = vec2(gl_FragCoord.x - 0.5, size.y - gl_FragCoord.y - 0.5);
      vec2 start = i * game / size;
      vec2 k = floor(start + 1.0 / 1024.0);
      vec2 share = clamp(((i + 1.0) * game / size - (k + 1.0)) * size / game, 0.0, 1.0);
      share = floor(share * 256.0 + 0.5) / 256.0;
      vec4 top = mix(at(k), at(k + vec2(1.0, 0.0)), share.x);
      vec4 bottom = mix(at(k + vec2(0.0, 1.0)), at(k + vec2(1.0, 1.0)), share.x);
      gl_FragColor = vec4(mix(top, bottom, share.y).rgb, 1.0);
    }`;

  // The canvas's drawing, or null where the browser has no WebGL (the page then draws in 2D).
  function create(canvas) {
    const options = { alpha: false, antialias: false, depth: false, stencil: false,
                      desynchronized: true, preserveDrawingBuffer: true, powerPreference: 'low-power' };
    let gl = null;
    try {
      gl = canvas.getContext('webgl2', options) || canvas.getContext('webgl', options);
    } catch (e) {
      gl = null;
    }
    if (!gl) return null;
    let program = null, sizeAt = null, lost = false;
    const pixels = new Uint8Array(320 * 200 * 4);  // the game's pixels as last uploaded

    function compile(kind, source) {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
        throw new Error(`the picture's shader: ${gl.getShaderInfoLog(shader)}`);
      }
      return shader;
    }
    // Everything the context holds; again after a loss, from the pixels kept.
    function build() {
      program = gl.createProgram();
      gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexSource));
      gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentSource));
      gl.bindAttribLocation(program, 0, 'corner');
      gl.linkProgram(program);
      gl.useProgram(program);
      sizeAt = gl.getUniformLocation(program, 'size');
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      // One triangle over the whole canvas.
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                                   [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
        gl.texParameteri(gl.TEXTURE_2D, name, value);
      }
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 320, 200, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    }
    try {
      build();
    } catch (e) {
      return null;
    }
    // A lost context is given back by the browser as a rule; until then nothing is drawn.
    canvas.addEventListener('webglcontextlost', (event) => { event.preventDefault(); lost = true; });
    canvas.addEventListener('webglcontextrestored', () => {
      lost = false;
      build();
      render();
    });

    // Game rows y0 to y1 (excluded) of rgba, the game's 320x200 RGBA pixels.
    function upload(rgba, y0, y1) {
      pixels.set(rgba.subarray(y0 * 1280, y1 * 1280), y0 * 1280);
      if (lost) return;
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y0, 320, y1 - y0, gl.RGBA, gl.UNSIGNED_BYTE,
                       pixels.subarray(y0 * 1280, y1 * 1280));
    }
    // Draws the canvas pixels that show the game pixels of areas ([x0, y0, x1, y1], ends
    // excluded), or all of them: the canvas keeps what it showed, so that a picture in which
    // the ball moved costs the shading of a few hundred pixels rather than of the whole canvas
    // (in software, as where the browser has no GPU, a few milliseconds a picture).
    function render(areas) {
      if (lost) return;
      const w = canvas.width, h = canvas.height;
      gl.viewport(0, 0, w, h);
      gl.uniform2f(sizeAt, w, h);
      if (!areas) {
        gl.disable(gl.SCISSOR_TEST);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        return;
      }
      gl.enable(gl.SCISSOR_TEST);
      for (const [x0, y0, x1, y1] of areas) {
        const left = Math.max(0, Math.floor(x0 * w / 320) - 1), right = Math.min(w, Math.ceil(x1 * w / 320) + 1);
        const top = Math.max(0, Math.floor(y0 * h / 200) - 1), bottom = Math.min(h, Math.ceil(y1 * h / 200) + 1);
        gl.scissor(left, h - bottom, right - left, bottom - top);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
      }
    }
    function blank() {
      pixels.fill(0);
      for (let i = 3; i < pixels.length; i += 4) pixels[i] = 255;
      upload(pixels, 0, 200);
      render();
    }
    // The canvas's pixels, top row first, drawn again now so that they can be read.
    function read() {
      render();
      const w = canvas.width, h = canvas.height;
      const bottomUp = new Uint8Array(w * h * 4), out = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
      for (let y = 0; y < h; ++y) out.set(bottomUp.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
      return out;
    }
    return { upload, render, blank, read, webgl2: typeof WebGL2RenderingContext !== 'undefined' &&
             gl instanceof WebGL2RenderingContext };
  }
  return { create };
})();
