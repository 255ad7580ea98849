// The page's HTML carries the frame as it first appears (painted before the interface's script runs); it must
// say what the interface then shows.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { navigationItem } from './navigation';
import { APP_VERSION } from './updateCheck';

const html = readFileSync(new URL('../index.html', import.meta.url), 'utf8');

describe('index.html', () => {
  it('names the running version and the first page as the interface does', () => {
    const versions = [...html.matchAll(/v\d+\.\d+\.\d+/g)].map((match) => match[0]);
    expect(versions.length).toBeGreaterThanOrEqual(2);
    expect(new Set(versions)).toEqual(new Set([`v${APP_VERSION}`]));
    const home = navigationItem('home');
    expect(html).toContain(`<h1>${home.title}</h1><p>${home.subtitle}</p>`);
  });
});
