// Shared by the pages: elements made with text only (never markup from
// data), the figures' formats, a unit's card, and the event stream that
// reconnects by itself.
'use strict';

const QM = {};

// An element with a class and a text; data become text, never markup.
QM.el = function (tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined && text !== null) e.textContent = String(text);
  return e;
};

QM.num = function (v, digits, unit) {
  if (typeof v !== 'number' || !isFinite(v)) return '\u2013';
  const t = v === 0 ? (0).toFixed(digits) : v.toFixed(digits);
  return unit ? t + ' ' + unit : t;
};

QM.duration = function (s) {
  if (typeof s !== 'number' || !isFinite(s)) return '\u2013';
  s = Math.round(s);
  const d = Math.floor(s / 86400), h = Math.floor(s % 86400 / 3600);
  const m = Math.floor(s % 3600 / 60), sec = s % 60;
  const two = (n) => String(n).padStart(2, '0');
  if (d) return d + ' d ' + two(h) + ' h ' + two(m) + ' min';
  if (h) return h + ' h ' + two(m) + ' min ' + two(sec) + ' s';
  if (m) return m + ' min ' + two(sec) + ' s';
  return sec + ' s';
};

// "2026-12-30T14:59:16.123Z" shown as "14:59:16 UTC" (and the date if not today).
QM.time = function (iso) {
  if (typeof iso !== 'string' || iso.length < 19) return '\u2013';
  const today = new Date().toISOString().slice(0, 10);
  return (iso.slice(0, 10) === today ? '' : iso.slice(0, 10) + ' ') + iso.slice(11, 19) + ' UTC';
};

QM.unitHref = function (name) {
  return '/unit/' + encodeURIComponent(name);
};

// The fields of a card, in order: label, the key of data-field, and how the
// value is read from a unit of /api/units.
QM.fields = [
  ['Link', 'state', (u) => u.state + (u.lastError && u.state !== 'up' ? ': ' + u.lastError : '')],
  ['Receiver', 'receiverMode', (u, r) => r && r.receiverModeText],
  ['Disciplining', 'discMode', (u, r) => r && r.discModeText],
  ['Satellites used', 'satellites', (u, r) => r && r.satellitesUsed],
  ['Holdover', 'holdover', (u, r) => r && QM.duration(r.holdoverSeconds)],
  ['PPS offset', 'ppsOffset', (u, r) => r && QM.num(r.ppsOffsetNs, 2, 'ns')],
  ['Frequency offset', 'frequencyOffset', (u, r) => r && QM.num(r.frequencyOffsetPpb, 4, 'ppb')],
  ['DAC voltage', 'dacVoltage', (u, r) => r && QM.num(r.dacVoltage, 6, 'V')],
  ['Temperature', 'temperature', (u, r) => r && QM.num(r.temperature, 2, '\u00b0C')],
  ['Last report', 'lastReport', (u, r) => r && QM.time(r.time) + (r.stale ? ' (stale)' : '')],
];

// A card for one unit: made once, then updated in place.
QM.makeCard = function (name, link) {
  const card = QM.el('article', 'card');
  card.dataset.unit = name;
  const head = QM.el('div', 'card-head');
  const light = QM.el('span', 'light unknown');
  light.dataset.field = 'health';
  // The heading is the unit's title if it has one, with its name beside.
  const heading = link ? QM.el('a', 'name', name) : QM.el('span', 'name', name);
  if (link) heading.href = QM.unitHref(name);
  heading.dataset.field = 'title';
  const id = QM.el('span', 'unit-id');
  id.dataset.field = 'name';
  head.append(light, heading, id);
  const device = QM.el('div', 'device');
  device.dataset.field = 'device';
  const dl = QM.el('dl');
  const values = {};
  for (const [label, key] of QM.fields) {
    const dd = QM.el('dd', null, '\u2013');
    dd.dataset.field = key;
    dl.append(QM.el('dt', null, label), dd);
    values[key] = dd;
  }
  const alarms = QM.el('div', 'alarms');
  alarms.dataset.field = 'alarms';
  const reasons = QM.el('div', 'reasons');
  reasons.dataset.field = 'reasons';
  card.append(head, device, dl, alarms, reasons);
  card.qm = { light, heading, id, device, values, alarms, reasons, alarmKey: null, title: null };
  return card;
};

// A unit's free-text title, or '' when it has none.
QM.title = function (u) {
  return typeof u.title === 'string' ? u.title : '';
};

QM.updateCard = function (card, u) {
  const q = card.qm;
  const title = QM.title(u);
  if (title !== q.title) {
    q.title = title;
    q.heading.textContent = title || u.name;
    q.id.textContent = title ? u.name : '';
  }
  const r = u.lastReport;
  const health = (u.health && u.health.level) || 'unknown';
  q.light.className = 'light ' + health;
  q.light.title = 'Health ' + health + (u.health && u.health.reasons.length ? ': ' + u.health.reasons.join('; ') : '');
  q.device.textContent = u.device;
  for (const [, key, read] of QM.fields) {
    const v = read(u, r);
    const text = v === undefined || v === null || v === '' ? '\u2013' : String(v);
    if (q.values[key].textContent !== text) q.values[key].textContent = text;
  }
  card.classList.toggle('down', u.state !== 'up');
  // The alarms are rebuilt only when they change.
  const a = u.alarms;
  const key = a ? a.critical + a.minor : '';
  if (key !== q.alarmKey) {
    q.alarmKey = key;
    q.alarms.replaceChildren();
    if (a) {
      for (const t of a.criticalTexts || []) q.alarms.append(QM.el('span', 'alarm critical', t));
      for (const t of a.minorTexts || []) q.alarms.append(QM.el('span', 'alarm minor', t));
    }
  }
  const why = u.health && u.health.reasons.length ? u.health.reasons.join('; ') : '';
  if (q.reasons.textContent !== why) q.reasons.textContent = why;
};

// The monitor's event stream at `path`: onUnit(unit) for each unit's state;
// the element #conn says "live" or "reconnecting". A stream that breaks, or
// that is silent for 5 s, is opened again.
QM.stream = function (path, onUnit) {
  const conn = document.getElementById('conn');
  let source = null, last = 0, live = false;
  const show = (state) => {
    conn.textContent = state;
    conn.className = 'conn ' + state;
  };
  const open = () => {
    if (source) source.close();
    source = new EventSource(path);
    last = Date.now();
    source.onmessage = (ev) => {
      last = Date.now();
      if (!live) { live = true; show('live'); }
      let u;
      try { u = JSON.parse(ev.data); } catch (e) { return; }
      if (u && typeof u.name === 'string') onUnit(u);
    };
    source.onerror = () => {
      live = false;
      show('reconnecting');
    };
  };
  setInterval(() => {
    const closed = source && source.readyState === EventSource.CLOSED;
    if (closed || Date.now() - last > 5000) {
      live = false;
      show('reconnecting');
      open();
    }
  }, 1000);
  open();
};
