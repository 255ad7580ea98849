// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { builtInProviders, type ProviderConfig } from './catalog';
import { ProviderCard } from './ProviderCard';
import type { UpdateProvider } from './useProviderListUpdate';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

function apimart(overrides: Partial<ProviderConfig> = {}): ProviderConfig {
  const entry = builtInProviders().find((provider) => provider.id === 'apimart');
  if (!entry) throw new Error('no built-in apimart');
  return { ...entry, ...overrides };
}

/** Renders one card whose changes apply to its own provider; `expanded` can be toggled with rerender. */
async function mountCard(provider: ProviderConfig) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  let current = provider;
  const update = vi.fn<UpdateProvider>((_id, change) => {
    current = change(current);
    return current;
  });
  const render = async (expanded: boolean) => {
    await act(async () =>
      root.render(
        <ProviderCard
          provider={current}
          role=""
          keyReady
          expanded={expanded}
          onToggle={() => undefined}
          update={update}
          saveKey={async () => true}
          log={() => undefined}
        />,
      ),
    );
  };
  await render(true);
  return { update, render, provider: () => current };
}

async function typeInto(input: HTMLInputElement, value: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const field = () => container.querySelector('[data-field="baseURL"]') as HTMLInputElement;
const error = () => container.querySelector('.provider-error')?.textContent ?? '';

describe('provider card', () => {
  it.each([
    ['ftp://files.example.com', 'https://api.apimart.ai/v1', true],
    ['not a url', 'https://api.apimart.ai/v1', true],
    ['  https://relay.example.com/v1  ', 'https://relay.example.com/v1', false],
    ['http://127.0.0.1:8080/v1', 'http://127.0.0.1:8080/v1', false],
  ])('Base URL typed as %j keeps %s as the provider base URL', async (typed, stored, invalid) => {
    const card = await mountCard(apimart());
    await typeInto(field(), typed);
    expect(card.provider().baseURL).toBe(stored);
    // A URL field drops surrounding spaces from its value.
    expect(field().value).toBe(typed.trim());
    expect(field().getAttribute('aria-invalid')).toBe(String(invalid));
    expect(error() !== '').toBe(invalid);
  });

  it('renders the pool a page at a time and starts again at the first page when the filters change', async () => {
    const ids = Array.from({ length: 320 }, (_, i) => `text-model-${String(i).padStart(4, '0')}`);
    await mountCard(apimart({ models: ids.slice(0, 3), modelCatalog: ids }));
    const rows = () => container.querySelectorAll('[data-model]').length;
    const more = () => container.querySelector<HTMLButtonElement>('.provider-more');
    expect(rows()).toBe(300);
    expect(more()?.textContent).toContain('还有 20 个');
    await act(async () => more()?.click());
    expect(rows()).toBe(320);
    expect(more()).toBeNull();
    await typeInto(container.querySelector('input[type="search"]') as HTMLInputElement, 'text-model-0');
    expect(rows()).toBe(300);
    expect(container.querySelector('[data-pool-summary]')?.textContent).toContain('当前显示 320 个');
    // Hundreds of rows rendered three times: slow on a busy machine.
  }, 30_000);

  it('keeps a typed key and a typed Base URL while the card is collapsed', async () => {
    const card = await mountCard(apimart());
    await typeInto(container.querySelector('.secret-input input') as HTMLInputElement, 'sk-typed');
    await typeInto(field(), 'relay');
    await card.render(false);
    expect(container.querySelector('.provider-card-body')).toBeNull();
    await card.render(true);
    expect((container.querySelector('.secret-input input') as HTMLInputElement).value).toBe('sk-typed');
    expect(field().value).toBe('relay');
    expect(error()).not.toBe('');
  });
});
