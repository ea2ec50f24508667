// The tooltips of both interfaces are their elements' titles, which the web
// view shows while the pointer rests on an element. A pressed element gives
// up its tooltip until the pointer leaves it: the web view would otherwise
// show it again at the pointer's next small move, over the dialog, menu or
// page the press opened.
import { useEffect } from 'react';

export function closeTooltipsOnPress(doc: Document): () => void {
  // Each element whose tooltip is held back, with what gives it back.
  const held = new Map<Element, () => void>();

  const hold = (owner: Element) => {
    let title = owner.getAttribute('title') ?? '';
    owner.removeAttribute('title');
    // A title the page gives it meanwhile (a busy text) waits as well.
    const observer = new MutationObserver(() => {
      const given = owner.getAttribute('title');
      if (given === null) return;
      title = given;
      owner.removeAttribute('title');
    });
    observer.observe(owner, { attributes: true, attributeFilter: ['title'] });
    const release = () => {
      observer.disconnect();
      owner.removeEventListener('pointerleave', release);
      held.delete(owner);
      if (!owner.hasAttribute('title')) owner.setAttribute('title', title);
    };
    owner.addEventListener('pointerleave', release);
    held.set(owner, release);
  };

  const onPress = (event: Event) => {
    // An element taken out of the page never sees the pointer leave.
    for (const [owner, release] of held) if (!owner.isConnected) release();
    const target = event.target;
    if (!(target instanceof Element)) return;
    for (const owner of held.keys()) if (owner.contains(target)) return;
    const owner = target.closest('[title]');
    if (owner !== null) hold(owner);
  };

  doc.addEventListener('pointerdown', onPress, true);
  return () => {
    doc.removeEventListener('pointerdown', onPress, true);
    for (const release of [...held.values()]) release();
  };
}

// While mounted: an interface's frame holds its page's tooltips to this.
export function useTooltipsCloseOnPress(): void {
  useEffect(() => closeTooltipsOnPress(document), []);
}
