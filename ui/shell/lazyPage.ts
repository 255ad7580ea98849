// A page fetched on first use that, once its code is in (a visit or the idle warm-up), renders at once.
// React's `lazy` alone suspends on the first render of a component whatever the state of its import, and
// React holds a suspended page back for its fallback's minimum time (about 300 ms) before showing it.
import { createElement, lazy, type ComponentType } from 'react';

export interface LazyPage<P extends object> {
  Page: ComponentType<P>;
  /** Fetches the page's code once; a failed fetch is forgotten so the next call tries again. */
  load: () => Promise<unknown>;
}

export function lazyPage<P extends object>(importPage: () => Promise<ComponentType<P>>): LazyPage<P> {
  let ready: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  const load = () =>
    (pending ??= importPage().then(
      (component) => (ready = component),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    ));
  const Suspending = lazy(async () => ({ default: await load() }));
  function Page(props: P) {
    return ready ? createElement(ready, props) : createElement(Suspending, props);
  }
  return { Page, load };
}
