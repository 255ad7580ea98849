// Keyboard conventions of the main window: Ctrl+F focuses the current page's search field (the element
// marked `data-page-search`), and a dialog takes the focus, keeps Tab inside, closes on Escape and hands
// the focus back when it goes.
import { useEffect, useEffectEvent, type RefObject } from 'react';

export const PAGE_SEARCH_SELECTOR = '[data-page-search]';

interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** Ctrl+F (Command+F on a Mac keyboard), without other modifiers. */
export function isFindShortcut(event: KeyLike): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'f';
}

/** Focuses and selects the page's search field inside `root`; answers whether there was one to focus. */
export function focusPageSearch(root: ParentNode | null | undefined): boolean {
  const field = root?.querySelector<HTMLElement>(PAGE_SEARCH_SELECTOR);
  if (!field || (field as HTMLInputElement).disabled) return false;
  field.focus();
  if (typeof (field as HTMLInputElement).select === 'function') (field as HTMLInputElement).select();
  return document.activeElement === field;
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusableIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

/**
 * Dialog behaviour for the element behind `ref` while it is shown. `onClose` runs on Escape; a dialog that
 * cannot be dismissed passes nothing and keeps Escape from doing anything.
 */
export function useModalDialog(ref: RefObject<HTMLElement | null>, onClose?: () => void): void {
  const close = useEffectEvent(() => onClose?.());

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return undefined;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const first = focusableIn(dialog)[0];
    (first ?? dialog).focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        close();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusableIn(dialog);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const active = document.activeElement;
      const last = items[items.length - 1];
      if (event.shiftKey && (active === items[0] || !dialog.contains(active))) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || !dialog.contains(active))) {
        event.preventDefault();
        items[0].focus();
      }
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      if (previous && previous.isConnected) previous.focus();
    };
  }, [ref]);
}
