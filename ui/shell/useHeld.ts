// State whose latest value is readable at once, before React re-renders: for stores, timers and event
// handlers that must see a change made a moment ago.
import { useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';

export interface Held<T> {
  get: () => T;
  set: (next: T) => void;
}

export function useHeld<T>(initial: () => T): [T, Held<T>] {
  const [value, setValue] = useState<T>(initial);
  const ref = useRef<T>(value);
  const held = useMemo<Held<T>>(
    () => ({
      get: () => ref.current,
      set: (next) => {
        ref.current = next;
        setValue(next);
      },
    }),
    [],
  );
  return [value, held];
}

export function useHeldList<T>(): [T[], Held<T[]>] {
  return useHeld<T[]>(() => []);
}

/** The latest value for callbacks that run after the render (timers, events from other windows); current once committed. */
export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
