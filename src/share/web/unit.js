// One unit's page: its card, live from the stream; plots of its history,
// fetched again every few seconds; its Allan deviation and recent events.
'use strict';

(function () {
  const name = decodeURIComponent(location.pathname.slice('/unit/'.length));
  const heading = document.getElementById('unit-name');
  const id = document.getElementById('unit-id');
  let shownTitle = null;
  // The title if the unit has one, with its name beside; the name until told.
  const showTitle = (title) => {
    if (title === shownTitle) return;
    shownTitle = title;
    heading.textContent = title || name;
    id.textContent = title ? name : '';
    document.title = 'Quorlan Monitor: ' + (title || name);
  };
  showTitle('');
  const card = QM.makeCard(name, false);
  document.getElementById('summary').append(card);
  const esc = encodeURIComponent(name);

  const adevBody = document.querySelector('#adev tbody');
  const showAdev = (adev) => {
    const rows = Object.keys(adev || {}).map(Number).sort((a, b) => a - b).map((tau) => {
      const tr = QM.el('tr');
      const v = adev[String(tau)];
      tr.append(QM.el('td', null, tau), QM.el('td', null, typeof v === 'number' ? v.toExponential(3) : '\u2013'));
      return tr;
    });
    adevBody.replaceChildren(...rows);
  };

  QM.stream('/api/stream/' + esc, (u) => {
    if (u.name !== name) return;
    showTitle(QM.title(u));
    QM.updateCard(card, u);
    card.dataset.updated = String(Date.now());
    showAdev(u.allanDeviation);
  });

  const plots = [
    ['pps', 'PPS offset', 'ns', '#1f6fd1'],
    ['freq', 'Frequency offset', 'ppb', '#c2410c'],
    ['dac', 'DAC voltage', 'V', '#15803d'],
    ['temp', 'Temperature', '\u00b0C', '#7e22ce'],
  ].map(([key, label, unit, color]) => ({ key, opts: { label, unit, color }, canvas: document.getElementById('plot-' + key) }));
  let seconds = 3600, history = null, busy = false;
  const samples = document.getElementById('samples');
  const draw = () => {
    if (!history) return;
    for (const p of plots) QMPlot.draw(p.canvas, history.series[p.key] || [], history.fromMs, history.seconds, p.opts);
    samples.textContent = history.samples + ' samples';
  };
  const fetchHistory = () => {
    if (busy) return;
    busy = true;
    const width = Math.max(100, Math.min(2000, Math.round(plots[0].canvas.clientWidth || 600)));
    fetch('/api/history/' + esc + '?seconds=' + seconds + '&points=' + width, { cache: 'no-store' })
      .then((r) => (r.ok ? r.json() : null))
      .then((h) => { if (h && h.series) { history = h; draw(); } })
      .catch(() => {})
      .finally(() => { busy = false; });
  };
  for (const b of document.querySelectorAll('#spans button')) {
    b.addEventListener('click', () => {
      seconds = Number(b.dataset.seconds);
      for (const o of document.querySelectorAll('#spans button')) o.classList.toggle('on', o === b);
      fetchHistory();
    });
  }
  window.addEventListener('resize', draw);

  const eventsBody = document.querySelector('#events tbody');
  const fetchEvents = () => {
    fetch('/api/events/' + esc, { cache: 'no-store' })
      .then((r) => (r.ok ? r.json() : null))
      .then((e) => {
        if (!e || !Array.isArray(e.events)) return;
        eventsBody.replaceChildren(...e.events.map((ev) => {
          const tr = QM.el('tr', ev.raised ? 'raised' : null);
          tr.append(QM.el('td', null, QM.time(ev.time).replace(' UTC', '')), QM.el('td', null, ev.kind), QM.el('td', null, ev.text));
          return tr;
        }));
      })
      .catch(() => {});
  };

  fetchHistory();
  fetchEvents();
  setInterval(fetchHistory, 5000);
  setInterval(fetchEvents, 5000);
})();
