// The page of every unit: a card per unit, updated from the event stream.
'use strict';

(function () {
  const cards = new Map();
  const main = document.getElementById('cards');
  const count = document.getElementById('units-count');
  QM.stream('/api/stream', (u) => {
    let card = cards.get(u.name);
    if (!card) {
      card = QM.makeCard(u.name, true);
      cards.set(u.name, card);
      // In the order of the names, as /api/units has them.
      const after = [...cards.keys()].sort().filter((n) => n > u.name)[0];
      main.insertBefore(card, after ? cards.get(after) : null);
      count.textContent = cards.size + (cards.size === 1 ? ' unit' : ' units');
      if (!window.qmFirstCardsMs) window.qmFirstCardsMs = performance.now();
    }
    QM.updateCard(card, u);
    card.dataset.updated = String(Date.now());
    card.classList.remove('stale');
  });
  // A card the stream has not told of for 5 s (the monitor away, the unit
  // removed from its configuration) is greyed: its figures are old.
  setInterval(() => {
    const now = Date.now();
    for (const card of cards.values())
      card.classList.toggle('stale', now - Number(card.dataset.updated || 0) > 5000);
  }, 1000);
})();
