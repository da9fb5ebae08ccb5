// A time-series plot on a canvas: one trace of (seconds, value) pairs,
// gaps where a value is missing, a grid with round steps, the clock times
// below and the values at the left. Small on purpose: the page needs no
// library.
'use strict';

const QMPlot = {};

// Round steps (1, 2, 5 x 10^n) so that about `n` of them cover `span`.
QMPlot.step = function (span, n) {
  if (!(span > 0)) return 1;
  const raw = span / n, p = Math.pow(10, Math.floor(Math.log10(raw)));
  const f = raw / p;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
};

QMPlot.timeSteps = [10, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400];

// Draws `flat` ([t0, v0, t1, v1, ...], t in s after `fromMs`) over `seconds`.
QMPlot.draw = function (canvas, flat, fromMs, seconds, opts) {
  const dpr = window.devicePixelRatio || 1;
  const w = canvas.clientWidth || 600, h = canvas.clientHeight || 180;
  if (canvas.width !== Math.round(w * dpr) || canvas.height !== Math.round(h * dpr)) {
    canvas.width = Math.round(w * dpr);
    canvas.height = Math.round(h * dpr);
  }
  const g = canvas.getContext('2d');
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  g.clearRect(0, 0, w, h);
  const css = getComputedStyle(canvas);
  const ink = css.color || '#222', grid = css.getPropertyValue('--grid') || '#ddd';
  const left = 78, right = 12, top = 22, bottom = 24;
  const pw = w - left - right, ph = h - top - bottom;
  g.font = '12px system-ui, sans-serif';
  g.fillStyle = ink;
  g.textBaseline = 'alphabetic';
  g.fillText(opts.label + ' (' + opts.unit + ')', left, 14);

  let lo = Infinity, hi = -Infinity, n = 0;
  for (let i = 1; i < flat.length; i += 2) {
    const v = flat[i];
    if (typeof v === 'number' && isFinite(v)) {
      lo = Math.min(lo, v); hi = Math.max(hi, v); n++;
    }
  }
  canvas.dataset.points = String(n);
  if (!n) {
    g.fillStyle = '#888';
    g.fillText('no samples in this span yet', left + 8, top + ph / 2);
    return;
  }
  if (hi - lo < 1e-12) { const m = Math.abs(lo) * 1e-3 || 1e-3; lo -= m; hi += m; }
  const pad = (hi - lo) * 0.06;
  lo -= pad; hi += pad;
  const x = (t) => left + (t / seconds) * pw;
  const y = (v) => top + (1 - (v - lo) / (hi - lo)) * ph;

  g.strokeStyle = grid;
  g.lineWidth = 1;
  g.fillStyle = ink;
  g.textAlign = 'right';
  const vs = QMPlot.step(hi - lo, 4);
  const digits = Math.max(0, -Math.floor(Math.log10(vs)));
  for (let v = Math.ceil(lo / vs) * vs; v <= hi; v += vs) {
    const yy = Math.round(y(v)) + 0.5;
    g.beginPath(); g.moveTo(left, yy); g.lineTo(left + pw, yy); g.stroke();
    g.fillText((Math.abs(v) < vs / 2 ? 0 : v).toFixed(Math.min(digits, 9)), left - 6, yy + 4);
  }
  g.textAlign = 'center';
  const ts = QMPlot.timeSteps.find((s) => seconds / s <= 7) || 86400;
  const first = Math.ceil(fromMs / 1000 / ts) * ts - fromMs / 1000;
  for (let t = first; t <= seconds; t += ts) {
    const xx = Math.round(x(t)) + 0.5;
    g.beginPath(); g.moveTo(xx, top); g.lineTo(xx, top + ph); g.stroke();
    const d = new Date(fromMs + t * 1000);
    const label = String(d.getUTCHours()).padStart(2, '0') + ':' + String(d.getUTCMinutes()).padStart(2, '0');
    g.fillText(label, xx, h - 8);
  }
  g.strokeStyle = '#999';
  g.strokeRect(left + 0.5, top + 0.5, pw, ph);

  g.save();
  g.beginPath();
  g.rect(left, top, pw, ph);
  g.clip();
  g.strokeStyle = opts.color;
  g.lineWidth = 1.5;
  g.beginPath();
  let pen = false;
  for (let i = 0; i + 1 < flat.length; i += 2) {
    const v = flat[i + 1];
    if (typeof v !== 'number' || !isFinite(v)) { pen = false; continue; }
    const xx = x(flat[i]), yy = y(v);
    if (pen) g.lineTo(xx, yy); else g.moveTo(xx, yy);
    pen = true;
  }
  g.stroke();
  if (n === 1) {
    g.fillStyle = opts.color;
    for (let i = 0; i + 1 < flat.length; i += 2)
      if (isFinite(flat[i + 1])) g.fillRect(x(flat[i]) - 2, y(flat[i + 1]) - 2, 4, 4);
  }
  g.restore();
};
