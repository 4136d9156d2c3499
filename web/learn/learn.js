// The learner's page: it runs the figure, built again with its shape values
// as variables (learn-figure.js, in a worker), shows each frame with its
// numbers, and keeps its state in the address.
(function() {
  'use strict';
  var $ = function(id) { return document.getElementById(id); };
  var canvas = $('canvas');
  canvas.setAttribute('aria-label', 'The figure; ' + quorvaneKeys.name(quorvaneKeys.step) +
                      ' steps one frame, ' + quorvaneKeys.name(quorvaneKeys.pause) +
                      ' pauses and resumes, the arrow keys mark the previous or next sample');
  var marks = $('marks');
  var statusLine = $('status');
  var names = ['freqX', 'freqY', 'phaseStep', 'traceSamples'];
  // The bounds a reader may choose within; the program's own values come
  // from the figure itself once it runs.
  var bounds = {
    freqX: { min: 0.1, max: 20, whole: false },
    freqY: { min: 0.1, max: 20, whole: false },
    phaseStep: { min: 0.001, max: 0.5, whole: false },
    traceSamples: { min: 2, max: 2000, whole: true },
    frame: { min: 0, max: 1000000, whole: true },
    sample: { min: 0, max: Infinity, whole: true },
  };
  var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  var svgNS = 'http://www.w3.org/2000/svg';

  var program = null;   // the program's values, as the figure reports them
  var shape = null;     // the values the figure is drawn with
  var running = false;
  var ready = false;     // the figure takes requests
  var settled = false;   // and shows the frame the address names
  var latest = null;    // the last frame's numbers
  var shownFrame = null;
  var marked = null;    // the sample marked, or 'ball'
  var paces = [];
  var windowSize = { width: 640, height: 480 };

  function say(words) {
    if (statusLine.textContent === words) statusLine.textContent = '';
    window.setTimeout(function() { statusLine.textContent = words; }, 0);
  }

  // Numbers as a reader can compare them: enough digits to tell two doubles
  // apart in the table, fewer where only the pixel matters.
  function full(value) { return String(value); }
  function fixed(value, digits) { return value.toFixed(digits); }

  // How far apart two doubles are, in units in the last place: the count of
  // doubles between them, with 0 and -0 alike.
  var bits = new DataView(new ArrayBuffer(8));
  function ordered(value) {
    bits.setFloat64(0, value);
    var n = bits.getBigInt64(0);
    return n < 0n ? -(n & 0x7fffffffffffffffn) : n;
  }
  function ulpsApart(a, b) {
    var d = ordered(a) - ordered(b);
    return Number(d < 0n ? -d : d);
  }

  // From the figure's units to normalised coordinates and to the window's
  // pixels, as the projection and the viewport take them.
  function pipeline(x, y) {
    var nx = x / program.halfWidth;
    var ny = y / program.halfHeight;
    var across = (nx + 1) * windowSize.width / 2;
    var up = (ny + 1) * windowSize.height / 2;
    return { nx: nx, ny: ny, across: across, up: up, down: windowSize.height - up };
  }

  // Where the factors' ratio is one of whole numbers p : q with no common
  // factor, x repeats every 2 pi / freqX and y every 2 pi / freqY, and the
  // figure closes at the first s that is a whole number of both.
  function gcd(a, b) { return b === 0 ? a : gcd(b, a % b); }
  function closing(values) {
    for (var d = 1; d <= 1000; d++) {
      var a = values.freqX * d;
      var b = values.freqY * d;
      if (Math.abs(a - Math.round(a)) > 1e-9 || Math.abs(b - Math.round(b)) > 1e-9) continue;
      a = Math.round(a);
      b = Math.round(b);
      var g = gcd(a, b);
      // s = 2 pi d / g: as a multiple of pi, 2d/g in lowest terms.
      var top = 2 * d;
      var h = gcd(top, g);
      return { p: a / g, q: b / g, piTop: top / h, piBottom: g / h, s: 2 * Math.PI * d / g };
    }
    return null;
  }
  function piWords(c) {
    var top = c.piTop === 1 ? '' : String(c.piTop);
    return top + 'π' + (c.piBottom === 1 ? '' : ' / ' + c.piBottom);
  }
  function showClosing() {
    var c = closing(shape);
    if (!c) {
      $('closing').textContent = 'The ratio ' + shape.freqX + ' : ' + shape.freqY + ' is not one ' +
        'of whole numbers up to a thousandth: the figure does not close within any tour shown here.';
      return;
    }
    var frames = c.s / shape.phaseStep;
    $('closing').textContent = 'The ratio ' + shape.freqX + ' : ' + shape.freqY + ' is ' + c.p +
      ' : ' + c.q + ' in whole numbers: the figure closes at s = ' + piWords(c) + ' (' +
      fixed(c.s, 4) + '), which is ' + fixed(frames, 2) + ' steps of ' + shape.phaseStep +
      ', so one tour is ' + Math.round(frames) + ' frames.';
  }

  // The address: the values that differ from the program's, the frame while
  // paused, and the sample marked. Whatever it holds, the page opens, and
  // says what it ignored and why.
  function parseAddress() {
    var found = {};
    var ignored = [];
    var sampleText = '';
    var hash = window.location.hash.replace(/^#/, '');
    if (!hash) return { found: found, ignored: ignored };
    hash.split('&').forEach(function(part) {
      if (!part) return;
      var at = part.indexOf('=');
      var name, text;
      try {
        name = decodeURIComponent(at < 0 ? part : part.slice(0, at));
        text = at < 0 ? '' : decodeURIComponent(part.slice(at + 1));
      } catch {
        ignored.push(part + ' (not valid percent-encoding)');
        return;
      }
      if (name === 'sample') {
        var why = text === 'ball' ? '' : refusal('sample', text);
        if (why) ignored.push('sample=' + text + ' (' + why + ')');
        else {
          found.sample = text === 'ball' ? 'ball' : Number(text);
          sampleText = text;
        }
        return;
      }
      if (!name) {
        ignored.push(part + ' (no name)');
        return;
      }
      if (!Object.prototype.hasOwnProperty.call(bounds, name)) {
        ignored.push(name + ' (no such setting)');
        return;
      }
      var refused = refusal(name, text);
      if (refused) ignored.push(name + '=' + text + ' (' + refused + ')');
      else found[name] = Number(text);
    });
    return { found: found, ignored: ignored, sampleText: sampleText };
  }

  // Why a value is refused, in words; '' if it is taken. A sample's upper
  // bound is the last sample drawn, known once the figure runs.
  function refusal(name, text) {
    var bound = bounds[name];
    if (!/^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/.test(text)) return 'not a number';
    var value = Number(text);
    if (name === 'sample' && value < 0) return 'before the first sample, 0';
    if (value < bound.min || value > bound.max) {
      return 'outside ' + bound.min + ' to ' + bound.max;
    }
    if (bound.whole && Number.isFinite(value) && !Number.isInteger(value)) return 'not a whole number';
    return '';
  }

  function writeAddress() {
    // Until the frame the address names is shown, the address stays as it is.
    if (!settled) return;
    var parts = [];
    names.forEach(function(name) {
      if (shape[name] !== program[name]) parts.push(name + '=' + shape[name]);
    });
    if (!running && shownFrame !== null) parts.push('frame=' + shownFrame);
    if (marked !== null) parts.push('sample=' + marked);
    var hash = parts.length ? '#' + parts.join('&') : '';
    if (hash !== window.location.hash) {
      window.history.replaceState(null, '', hash || window.location.pathname + window.location.search);
    }
  }

  // The listings, each with the program's line numbers.
  var listed = ['displayFrame', 'drawTrace', 'drawMarker', 'curveX', 'curveY', 'onIdle', 'onKey'];
  var codeLines = {};
  function showCode() {
    var all = window.quorvaneListings || [];
    var code = $('code');
    listed.forEach(function(name) {
      var listing = all.filter(function(l) { return l.name === name; })[0];
      if (!listing) return;
      var heading = document.createElement('h3');
      heading.textContent = name + ', ' + listing.file + ' line ' + listing.first;
      heading.style.fontSize = '1rem';
      heading.style.margin = '8px 0 2px';
      var pre = document.createElement('pre');
      // Focusable, so that a listing wider than its column scrolls by keyboard.
      pre.tabIndex = 0;
      pre.setAttribute('aria-label', name + ', from ' + listing.file);
      var inner = document.createElement('code');
      listing.lines.forEach(function(text, i) {
        var line = document.createElement('span');
        line.className = 'line';
        var number = document.createElement('span');
        number.className = 'number';
        number.textContent = String(listing.first + i);
        line.appendChild(number);
        line.appendChild(document.createTextNode(text));
        inner.appendChild(line);
        if (name === 'drawTrace' && /glVertex3d\(/.test(text)) codeLines.sample = line;
        if (name === 'drawTrace' && /drawMarker\(/.test(text)) codeLines.ball = line;
      });
      pre.appendChild(inner);
      code.appendChild(heading);
      code.appendChild(pre);
    });
  }
  // The ball sits on the last sample: marking either marks both, and the
  // ball's line is the one that draws it.
  function ballMarked() {
    return marked === 'ball' || (latest !== null && marked === sampleCount() - 1);
  }
  function sampleCount() { return latest ? (latest.vertices.length - 8) / 2 : 0; }
  function markCode() {
    if (codeLines.sample) codeLines.sample.classList.toggle('marked', marked !== null);
    if (codeLines.ball) codeLines.ball.classList.toggle('marked', ballMarked());
  }

  // The table's rows, made once for as many samples as are drawn.
  var tbody = document.querySelector('#samples tbody');
  var rows = [];
  // A row: its button marks what it names when focused, pressed or pointed at.
  function makeRow(label, words, which) {
    var row = document.createElement('tr');
    var head = document.createElement('th');
    head.scope = 'row';
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.setAttribute('aria-label', words);
    button.addEventListener('click', function() { mark(which); });
    button.addEventListener('focus', function() { mark(which); });
    row.addEventListener('pointerenter', function() { mark(which); });
    head.appendChild(button);
    row.appendChild(head);
    var cells = [];
    for (var c = 0; c < 7; c++) {
      var cell = document.createElement('td');
      row.appendChild(cell);
      cells.push(cell);
    }
    return { row: row, cells: cells };
  }
  function makeRows(count) {
    while (rows.length > count) tbody.removeChild(rows.pop().row);
    while (rows.length < count) {
      var made = makeRow(String(rows.length), 'Mark sample ' + rows.length, rows.length);
      tbody.appendChild(made.row);
      rows.push(made);
    }
  }
  // The ball's own row, below the samples': its centre, from the running
  // parameter less one step.
  var ballRow = makeRow('ball', 'Mark the ball', 'ball');
  ballRow.row.id = 'ball-row';
  document.querySelector('#samples tfoot').appendChild(ballRow.row);
  function showCells(cells, texts) {
    texts.forEach(function(words, c) {
      if (cells[c].textContent !== words) cells[c].textContent = words;
    });
  }

  // The samples of a frame: s by repeated addition as drawTrace takes it,
  // and the point as the figure sent it.
  function samplesOf(frame) {
    var samples = [];
    var s = frame.phase;
    var trace = frame.vertices.subarray(8);
    for (var i = 0; i < trace.length / 2; i++) {
      var direct = frame.phase + i * frame.step;
      samples.push({ s: s, direct: direct, x: trace[2 * i], y: trace[2 * i + 1] });
      s += frame.step;
    }
    // The ball's s: the running parameter less one step, as drawTrace takes it.
    return { samples: samples, ballS: s - frame.step };
  }

  var pending = false;
  var shownAt = 0;
  function showNumbers() {
    pending = false;
    shownAt = performance.now();
    if (!latest || !program) return;
    var frame = latest;
    var worked = samplesOf(frame);
    var samples = worked.samples;
    makeRows(samples.length);
    samples.forEach(function(sample, i) {
      var at = pipeline(sample.x, sample.y);
      showCells(rows[i].cells, [full(sample.s), full(sample.direct), String(ulpsApart(sample.s, sample.direct)),
                                fixed(sample.x, 4), fixed(sample.y, 4), fixed(at.across, 1), fixed(at.down, 1)]);
    });
    $('frame-words').textContent = 'Frame ' + frame.frame + ': phase ' + full(frame.phase) +
      ', ' + samples.length + ' samples, from s = phase by ' + samples.length + ' additions of ' +
      frame.step + '.';
    var ball = pipeline(frame.ball[0], frame.ball[1]);
    var last = samples[samples.length - 1];
    showCells(ballRow.cells, [full(worked.ballS), full(last.direct), String(ulpsApart(worked.ballS, last.direct)),
                              fixed(frame.ball[0], 4), fixed(frame.ball[1], 4), fixed(ball.across, 1),
                              fixed(ball.down, 1)]);
    var apart = ulpsApart(worked.ballS, last.s);
    $('ball-words').textContent = 'The ball sits on sample ' + (samples.length - 1) + ', at (' +
      fixed(frame.ball[0], 4) + ', ' + fixed(frame.ball[1], 4) + ') in units, (' +
      fixed(ball.across, 1) + ', ' + fixed(ball.down, 1) + ') in pixels. Its s, the running ' +
      'parameter less one step, is ' + full(worked.ballS) + (apart === 0 ?
        ', the last sample\'s s to the last bit.' :
        ', ' + apart + ' ulp' + (apart === 1 ? '' : 's') + ' from the last sample\'s ' + full(last.s) + '.');
    showMark();
  }

  function mark(which) {
    marked = which;
    writeAddress();
    showMark();
  }

  function drawn(name, attributes) {
    var element = document.createElementNS(svgNS, name);
    Object.keys(attributes).forEach(function(key) { element.setAttribute(key, attributes[key]); });
    marks.appendChild(element);
    return element;
  }
  // The marks shown, and what they mark on the picture's overlay
  // (data-marked: a sample, 'ball' or 'none'), for whoever waits for a mark
  // to be in place.
  function showMark() {
    drawMark();
    marks.dataset.marked = marked === null ? 'none' : String(marked);
  }
  function drawMark() {
    markCode();
    while (marks.firstChild) marks.removeChild(marks.firstChild);
    var count = sampleCount();
    var withBall = ballMarked();
    var sampleMarked = marked === 'ball' ? count - 1 : marked;
    rows.forEach(function(r, i) { r.row.classList.toggle('marked', i === sampleMarked); });
    ballRow.row.classList.toggle('marked', withBall);
    $('ball-words').classList.toggle('marked', withBall);
    if (!latest || !program || marked === null) return;
    var worked = samplesOf(latest);
    var x, y, words;
    if (marked === 'ball') {
      x = latest.ball[0];
      y = latest.ball[1];
      words = 'The ball, on sample ' + (count - 1) + ', s = ' + full(worked.ballS);
    } else {
      if (marked >= worked.samples.length) return;
      var sample = worked.samples[marked];
      x = sample.x;
      y = sample.y;
      words = 'Sample ' + marked + ', s = ' + full(sample.s) + (withBall ? ', which the ball sits on' : '');
    }
    var at = pipeline(x, y);
    drawn('circle', { cx: at.across, cy: at.down, r: 7, fill: 'none', stroke: '#1a4fb5', 'stroke-width': 2 });
    if (withBall) {
      // The ball's centre: a cross over the yellow, and its name beside it.
      var centre = pipeline(latest.ball[0], latest.ball[1]);
      var cross = 'M' + (centre.across - 10) + ' ' + centre.down + 'h20M' + centre.across + ' ' +
        (centre.down - 10) + 'v20';
      drawn('path', { 'class': 'ball-mark', d: cross, stroke: '#1a4fb5', 'stroke-width': 2 });
      // Beside the centre, on the side with room for it.
      var label = drawn('text', {
        x: centre.across + (centre.across > windowSize.width - 80 ? -12 : 12),
        y: centre.down < 30 ? centre.down + 24 : centre.down - 14,
        'text-anchor': centre.across > windowSize.width - 80 ? 'end' : 'start',
        fill: '#1a4fb5', stroke: '#fff', 'stroke-width': 3, 'paint-order': 'stroke',
      });
      label.textContent = 'the ball';
    }
    $('pipeline').textContent = words + ': in units (' + fixed(x, 4) + ', ' + fixed(y, 4) +
      ') → normalised (x / ' + program.halfWidth + ', y / ' + program.halfHeight + ') = (' +
      fixed(at.nx, 4) + ', ' + fixed(at.ny, 4) + ') → pixels across (' + fixed(at.nx, 4) + ' + 1) × ' +
      windowSize.width + ' / 2 = ' + fixed(at.across, 1) + ', up (' + fixed(at.ny, 4) + ' + 1) × ' +
      windowSize.height + ' / 2 = ' + fixed(at.up, 1) + ', so down ' + windowSize.height + ' − ' +
      fixed(at.up, 1) + ' = ' + fixed(at.down, 1) + '.';
  }

  // The pace: the last frames' draw, spin and idle, on a time line.
  function showPace() {
    var svg = $('pace');
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var scale = 560 / 25;   // pixels per ms
    var colours = { draw: '#1a4fb5', spin: '#b35900', idle: '#555' };
    paces.forEach(function(pace, i) {
      var x = 70;
      ['draw', 'spin', 'idle'].forEach(function(part) {
        var width = Math.max(0, (pace[part] || 0) * scale);
        var bar = document.createElementNS(svgNS, 'rect');
        bar.setAttribute('x', x);
        bar.setAttribute('y', 4 + i * 12);
        bar.setAttribute('width', width);
        bar.setAttribute('height', 10);
        bar.setAttribute('fill', colours[part]);
        svg.appendChild(bar);
        x += width;
      });
    });
    [0, 10, 20].forEach(function(ms) {
      var tick = document.createElementNS(svgNS, 'text');
      tick.setAttribute('x', 70 + ms * scale);
      tick.setAttribute('y', 136);
      tick.textContent = ms + ' ms';
      svg.appendChild(tick);
    });
    var legend = document.createElementNS(svgNS, 'text');
    legend.setAttribute('x', 0);
    legend.setAttribute('y', 14);
    legend.textContent = 'newest';
    svg.appendChild(legend);
    var last = paces[0];
    if (last) {
      $('pace-words').textContent = 'The last frame: draw ' + fixed(last.draw, 2) + ' ms (blue), spin ' +
        fixed(last.spin, 2) + ' ms (orange), then ' + (last.idle === null ? 'no' : fixed(last.idle, 2) +
        ' ms') + ' between the idle handler\'s calls (grey); the last ' + paces.length + ' frames, newest on top.';
    }
  }

  // The constants' controls.
  function showControls() {
    names.forEach(function(name) {
      var input = $(name);
      input.min = bounds[name].min;
      input.max = bounds[name].max;
      input.value = shape[name];
      $(name + '-note').textContent = 'the program\'s: ' + program[name] + ' (' + bounds[name].min +
        ' to ' + bounds[name].max + ')';
    });
  }
  function takeControls() {
    if (!settled) return;
    var next = {};
    var refused = [];
    names.forEach(function(name) {
      var input = $(name);
      var why = refusal(name, input.value);
      input.setAttribute('aria-invalid', String(!!why));
      if (why) refused.push(name + ' ' + (input.value === '' ? '(empty)' : input.value) + ': ' + why +
                            '; kept at ' + shape[name]);
      next[name] = why ? shape[name] : Number(input.value);
    });
    $('refused').textContent = refused.length ? 'Not taken: ' + refused.join('. ') + '.' : '';
    setShape(next);
  }
  // New values; whether they differ, in which case the worker draws the frame
  // shown again with them.
  function setShape(next) {
    var changed = names.some(function(name) { return next[name] !== shape[name]; });
    shape = next;
    showClosing();
    if (typeof marked === 'number' && marked >= shape.traceSamples) marked = null;
    if (changed) {
      worker.postMessage({ type: 'shape', freqX: shape.freqX, freqY: shape.freqY,
                           phaseStep: shape.phaseStep, traceSamples: shape.traceSamples });
    }
    writeAddress();
    return changed;
  }

  var worker = null;
  var buttons = ['step', 'pause', 'go', 'reset', 'tour'];
  function stop(words) {
    if (worker) worker.terminate();
    ready = settled = false;
    buttons.forEach(function(name) { $(name).disabled = true; });
    // A figure that never showed leaves its words and its code, not an empty
    // picture and table.
    if (!latest) document.body.classList.add('no-figure');
    say(words);
  }

  showCode();
  var show = window.OffscreenCanvas && quorvaneScreen(canvas);
  if (!window.Worker || !show) {
    stop('This browser cannot show the figure: it lacks a way to draw outside the page ' +
         '(OffscreenCanvas). A recent Firefox, Chromium or Safari can.');
    return;
  }
  var address = parseAddress();
  var startAt = address.found.frame;
  // An address that names a frame or a value has the figure start paused,
  // so that every frame it draws is one the page asked for, and the first
  // one shown is the one named: not a frame before it, nor the program's
  // values for a moment. Named values without a frame then run.
  var named = Object.keys(address.found).some(function(name) { return name !== 'sample'; });
  var resume = named && startAt === undefined && !reducedMotion;
  statusLine.textContent = 'Loading the figure…';
  worker = new Worker('learn-figure.js' + (reducedMotion || named ? '#paused' : ''));
  // The frames the worker has drawn so far, and how many it draws before the
  // one the address names (the first frame and one for each request), known
  // once it is ready; the last frame drawn before then, held back.
  var framesDrawn = 0;
  var framesBefore = null;
  var held = null;

  function setRunning(now) {
    running = now;
    $('pause').setAttribute('aria-pressed', String(!running));
    $('pause').textContent = running ? 'Pause' : 'Resume';
  }

  // A frame shown: its picture at once, its numbers soon after.
  function showFrame(data) {
    show(data.picture);
    latest = data;
    shownFrame = data.frame;
    // While running, the numbers are shown once a second, which a reader
    // can follow, rather than at every frame: laying out the table 50
    // times a second would keep the page's own thread busy on a slow device.
    if (!pending) {
      pending = true;
      var wait = running ? Math.max(0, shownAt + 1000 - performance.now()) : 0;
      window.setTimeout(function() { window.requestAnimationFrame(showNumbers); }, wait);
    }
    if (!running && settled) writeAddress();
  }

  // Once the frame the address names is shown: the controls, the address,
  // and the status say where the page is.
  function settle() {
    settled = true;
    buttons.forEach(function(name) { $(name).disabled = false; });
    // Resumed, the worker's word that it runs writes the address and says so.
    if (resume) return;
    writeAddress();
    say(running ? 'Running.' : (reducedMotion && startAt === undefined ?
      'Paused, as this device asks for less motion. Press Resume or a to start it; Step or space draws one frame.' :
      'Paused at frame ' + shownFrame + '.'));
  }

  worker.onmessage = function(event) {
    var data = event.data;
    if (data.type === 'frame') {
      framesDrawn++;
      if (framesBefore === null || framesDrawn < framesBefore) {
        if (held) held.picture.close();
        held = data;
        return;
      }
      if (held) held.picture.close();
      held = null;
      showFrame(data);
      if (!settled) settle();
    } else if (data.type === 'tourFrame') {
      addTourFrame(data);
    } else if (data.type === 'pace') {
      paces.unshift(data);
      if (paces.length > 10) paces.pop();
      if (!pacePending) {
        pacePending = true;
        window.setTimeout(function() {
          window.requestAnimationFrame(function() { pacePending = false; showPace(); });
        }, 500);
      }
    } else if (data.type === 'window') {
      canvas.width = windowSize.width = data.width;
      canvas.height = windowSize.height = data.height;
      marks.setAttribute('viewBox', '0 0 ' + data.width + ' ' + data.height);
    } else if (data.type === 'ready') {
      program = {};
      names.forEach(function(name) { program[name] = data[name]; });
      program.halfWidth = data.halfWidth;
      program.halfHeight = data.halfHeight;
      program.frameDelay = data.frameDelay;
      bounds.traceSamples.max = Math.min(bounds.traceSamples.max, data.mostSamples);
      shape = Object.assign({}, program);
      var wanted = Object.assign({}, program);
      names.forEach(function(name) { if (name in address.found) wanted[name] = address.found[name]; });
      if (address.found.sample !== undefined) {
        if (address.found.sample === 'ball' || address.found.sample < wanted.traceSamples) {
          marked = address.found.sample;
        } else address.ignored.push('sample=' + address.sampleText + ' (past the last sample, ' +
                                    (wanted.traceSamples - 1) + ')');
      }
      ready = true;
      setRunning(data.running);
      // Each request below draws one frame, in the order asked.
      var asked = setShape(wanted) ? 1 : 0;
      showControls();
      if (startAt !== undefined) {
        $('frame').value = startAt;
        worker.postMessage({ type: 'goto', frame: startAt });
        asked++;
        $('frame-words').textContent = 'Going to frame ' + startAt + '; its numbers show once it is drawn.';
        say('Going to frame ' + startAt + ', by ' + startAt + ' additions of the step…');
      }
      if (resume) worker.postMessage({ type: 'pause' });
      framesBefore = 1 + asked;
      if (held && framesDrawn >= framesBefore) {
        var first = held;
        held = null;
        showFrame(first);
        settle();
      }
      markCode();
      if (address.ignored.length) {
        $('message').textContent = 'Ignored in the address: ' + address.ignored.join('; ') +
          '. The page opened at the program\'s values for ' + (address.ignored.length === 1 ? 'it' : 'them') + '.';
      }
    } else if (data.type === 'running') {
      setRunning(data.running);
      // Paused on the way to another frame, the words are that frame's.
      if (!pausedToGo) say(running ? 'Running.' : 'Paused at frame ' + shownFrame + '.');
      pausedToGo = false;
      writeAddress();
    } else if (data.type === 'noWebGL') {
      stop('This browser cannot show the figure: WebGL, which it is drawn with, is turned off ' +
           'or not available here.');
    } else if (data.type === 'contextLost') {
      stop('The browser took the figure\'s drawing away (WebGL context lost). Reload the page ' +
           'to start again.');
    } else if (data.type === 'failed') {
      stop('The figure stopped on an error. Reload the page to start again.');
    }
  };
  var pacePending = false;
  worker.onerror = function(event) {
    event.preventDefault();
    stop(ready ? 'The figure stopped on an error. Reload the page to start again.' :
      'The figure could not be loaded. Check the connection and reload the page.');
  };

  function step() {
    if (!settled) return;
    worker.postMessage({ type: 'step' });
    say('One step.');
  }
  function pause() {
    if (!settled) return;
    worker.postMessage({ type: 'pause' });
  }
  var pausedToGo = false;
  function goTo() {
    if (!settled) return;
    var text = $('frame').value;
    var why = refusal('frame', text);
    $('frame').setAttribute('aria-invalid', String(!!why));
    $('frame-refused').textContent = why ? 'Frame ' + (text === '' ? '(empty)' : text) + ' not taken: ' + why + '.' : '';
    if (why) return;
    if (running) {
      pausedToGo = true;
      worker.postMessage({ type: 'pause' });
    }
    worker.postMessage({ type: 'goto', frame: Number(text) });
    say('Frame ' + Number(text) + ', reached by ' + Number(text) + ' additions of the step.');
  }
  // The saved tour: the frames of one whole tour, as many as the figure
  // takes to close (or 314, where it does not), each 20 ms, in the four
  // colours the figure is drawn in, so that the same state gives the same
  // bytes. The encoder is loaded only when asked for.
  var palette = [[255, 255, 255], [255, 0, 0], [0, 0, 0], [255, 255, 0]];
  var tour = null;
  function saveTour() {
    if (!settled || tour) return;
    var c = closing(shape);
    var count = Math.min(2000, c ? Math.round(c.s / shape.phaseStep) : 314);
    $('tour').disabled = true;
    $('tour-file').hidden = true;
    say('Saving a tour of ' + count + ' frames…');
    import('./gifenc.js').then(function(gifenc) {
      var paper = document.createElement('canvas');
      paper.width = windowSize.width;
      paper.height = windowSize.height;
      tour = { gifenc: gifenc, encoder: gifenc.GIFEncoder(), count: count, done: 0,
               paper: paper.getContext('2d', { willReadFrequently: true }), from: shownFrame };
      if (running) pause();
      worker.postMessage({ type: 'tour', count: count });
    }, function() {
      $('tour').disabled = false;
      say('The encoder could not be loaded. Check the connection and try again.');
    });
  }
  function addTourFrame(data) {
    var paper = tour.paper;
    paper.drawImage(data.picture, 0, 0);
    data.picture.close();
    var pixels = paper.getImageData(0, 0, windowSize.width, windowSize.height).data;
    var indexed = tour.gifenc.applyPalette(pixels, palette);
    tour.encoder.writeFrame(indexed, windowSize.width, windowSize.height,
                            { palette: palette, delay: program.frameDelay * 1000, repeat: 0 });
    if (++tour.done < tour.count) return;
    tour.encoder.finish();
    var bytes = tour.encoder.bytes();
    var link = $('tour-file');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/gif' }));
    link.textContent = 'Download the tour (' + tour.count + ' frames from frame ' + tour.from + ', ' +
      Math.ceil(bytes.length / 1024) + ' KiB)';
    link.hidden = false;
    // How many tours this page has saved, for whoever waits for the next.
    link.dataset.saved = String(Number(link.dataset.saved || 0) + 1);
    say('The tour is ready: ' + tour.count + ' frames, ' + Math.ceil(bytes.length / 1024) + ' KiB.');
    tour = null;
    $('tour').disabled = false;
  }
  $('tour').addEventListener('click', saveTour);
  $('step').addEventListener('click', step);
  $('pause').addEventListener('click', pause);
  $('go').addEventListener('click', goTo);
  $('frame').addEventListener('keydown', function(event) {
    if (event.key === 'Enter') { event.preventDefault(); goTo(); }
  });
  $('reset').addEventListener('click', function() {
    names.forEach(function(name) { $(name).setAttribute('aria-invalid', 'false'); });
    $('refused').textContent = '';
    setShape(Object.assign({}, program));
    showControls();
    say('The program\'s values again.');
  });
  $('constants').addEventListener('submit', function(event) { event.preventDefault(); takeControls(); });
  names.forEach(function(name) { $(name).addEventListener('change', takeControls); });

  // The canvas: the program's keys, the arrows to mark a sample, and the
  // pointer to mark the nearest one.
  canvas.addEventListener('keydown', function(event) {
    if (!settled || event.ctrlKey || event.altKey || event.metaKey) return;
    var count = sampleCount();
    if (event.key === quorvaneKeys.step) step();
    else if (event.key === quorvaneKeys.pause) pause();
    else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      var from = typeof marked === 'number' ? marked :
        (marked === 'ball' ? count - 1 : (event.key === 'ArrowRight' ? -1 : count));
      mark(Math.max(0, Math.min(count - 1, from + (event.key === 'ArrowRight' ? 1 : -1))));
    } else if (event.key === 'Escape') mark(null);
    else return;
    event.preventDefault();
  });
  function nearest(event) {
    if (!latest) return;
    var box = canvas.getBoundingClientRect();
    var px = (event.clientX - box.left) * windowSize.width / box.width;
    var py = (event.clientY - box.top) * windowSize.height / box.height;
    var worked = samplesOf(latest);
    var best = null;
    var bestDistance = 12;
    worked.samples.forEach(function(sample, i) {
      var at = pipeline(sample.x, sample.y);
      var d = Math.hypot(at.across - px, at.down - py);
      if (d < bestDistance) { best = i; bestDistance = d; }
    });
    // The ball is drawn over the samples near its centre, so pointing there
    // points at the ball.
    var ball = pipeline(latest.ball[0], latest.ball[1]);
    if (Math.hypot(ball.across - px, ball.down - py) < 12) best = 'ball';
    if (best !== null && best !== marked) mark(best);
  }
  canvas.addEventListener('pointermove', nearest);
  canvas.addEventListener('pointerdown', function(event) { canvas.focus(); nearest(event); });
})();
