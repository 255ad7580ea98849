// The Debian package made by scripts/package.sh: its fields, its files, the desktop entry and metainfo checked
// by the desktop's own validators, and the installed program started from an unpacked root.
// Runs when MERX_PACKAGE_DEB names the package (the test command sets it after packing).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { onDisplay, saveScreenshot, startApp } from './harness.mjs';

const deb = process.env.MERX_PACKAGE_DEB;
const APP_ID = 'com.merx.ecommerce-toolbox';
const VERSION = '1.0.4';
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  return { code: result.status, out: `${result.stdout}${result.stderr}` };
}

function desktopEntry(text) {
  const entry = new Map();
  for (const line of text.split('\n')) {
    const match = /^([^#=\s][^=]*)=(.*)$/.exec(line);
    if (match) entry.set(match[1], match[2]);
  }
  return entry;
}

// Width and height from a PNG's header chunk.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${file} is not a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('Debian package', { skip: !deb && 'set MERX_PACKAGE_DEB to the package made by scripts/package.sh' }, () => {
  let root;
  const field = (name) => execFileSync('dpkg-deb', ['--field', deb, name], { encoding: 'utf8' }).trim();
  const share = (...parts) => join(root, 'usr', 'share', ...parts);

  before(() => {
    root = mkdtempSync(join(tmpdir(), 'merx-package-root-'));
    execFileSync('dpkg-deb', ['-x', deb, root]);
  });
  after(() => {
    if (root) rmSync(root, { recursive: true, force: true });
  });

  it('is named and described as merx-toolbox of this version and architecture', () => {
    const arch = execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim();
    assert.equal(basename(deb), `merx-toolbox_${VERSION}_${arch}.deb`);
    assert.equal(field('Package'), 'merx-toolbox');
    assert.equal(field('Version'), VERSION);
    assert.equal(field('Architecture'), arch);
  });

  it('depends on the libraries the executable links, with versions read from the system', () => {
    const depends = field('Depends').split(/,\s*/);
    const names = depends.map((item) => item.split(' ')[0]);
    // dpkg-shlibdeps answers versioned entries; a hand-written list would not carry them.
    for (const library of ['libqt6webenginecore6', 'libqt6webenginewidgets6', 'libqt6network6', 'libsqlite3-0', 'libsecret-1-0', 'libcurl4']) {
      assert.ok(depends.some((item) => item.startsWith(`${library} (>= `)), `${library} in ${depends.join(', ')}`);
    }
    // The web engine's helper process is started, not linked, and must come along.
    assert.ok(names.includes('libqt6webenginecore6-bin'), depends.join(', '));
    assert.equal(new Set(names).size, names.length, 'no library is listed twice');
  });

  it('installs the executable, the desktop entry, the metainfo and the icons under /usr', () => {
    accessSync(join(root, 'usr', 'bin', 'merx-toolbox'), constants.X_OK);
    const files = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' })
      .split('\n')
      .map((line) => line.split(/\s+/).at(-1))
      .filter((path) => path && !path.endsWith('/'));
    assert.deepEqual(files.sort(), [
      './usr/bin/merx-toolbox',
      `./usr/share/applications/${APP_ID}.desktop`,
      ...ICON_SIZES.map((size) => `./usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`),
      `./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
      `./usr/share/metainfo/${APP_ID}.metainfo.xml`,
    ].sort());
    for (const size of ICON_SIZES) {
      assert.deepEqual(pngSize(share('icons', 'hicolor', `${size}x${size}`, 'apps', `${APP_ID}.png`)), [size, size]);
    }
    assert.match(readFileSync(share('icons', 'hicolor', 'scalable', 'apps', `${APP_ID}.svg`), 'utf8'), /^<svg /);
  });

  it('has a desktop entry that desktop-file-validate accepts and that names the window class', () => {
    const file = share('applications', `${APP_ID}.desktop`);
    const validated = run('desktop-file-validate', [file]);
    assert.equal(validated.code, 0, validated.out);
    const entry = desktopEntry(readFileSync(file, 'utf8'));
    assert.equal(entry.get('Type'), 'Application');
    assert.equal(entry.get('Name'), 'MERX 电商工具箱');
    assert.equal(entry.get('Exec'), 'merx-toolbox');
    assert.equal(entry.get('Icon'), APP_ID);
    assert.equal(entry.get('StartupWMClass'), APP_ID);
    assert.ok(entry.get('Comment'), 'English comment');
    assert.match(entry.get('Comment[zh_CN]') ?? '', /[\u4e00-\u9fff]/, 'Chinese comment');
    assert.ok(entry.get('Categories')?.split(';').includes('Office'));
  });

  it('has AppStream metainfo that appstreamcli accepts, for this release and this desktop entry', () => {
    const file = share('metainfo', `${APP_ID}.metainfo.xml`);
    const validated = run('appstreamcli', ['validate', '--no-net', file]);
    assert.equal(validated.code, 0, validated.out);
    const tree = run('appstreamcli', ['validate-tree', '--no-net', root]);
    assert.equal(tree.code, 0, tree.out);
    const xml = readFileSync(file, 'utf8');
    assert.match(xml, new RegExp(`<id>${APP_ID}</id>`));
    assert.match(xml, new RegExp(`<launchable type="desktop-id">${APP_ID}\\.desktop</launchable>`));
    assert.match(xml, new RegExp(`<release version="${VERSION.replaceAll('.', '\\.')}"`));
    assert.match(xml, /<name>MERX 电商工具箱<\/name>/);
  });

  it('starts the installed program from the unpacked root to its ready screen', async () => {
    const app = await startApp({ binary: join(root, 'usr', 'bin', 'merx-toolbox'), cwd: '/', keyring: false, sandboxVariable: false });
    try {
      await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
      assert.equal(await app.page.title(), `MERX 电商工具箱 v${VERSION}`);
      const windowId = await onDisplay(app, 'xdotool', ['search', '--onlyvisible', '--class', `^${APP_ID.replaceAll('.', '\\.')}$`]);
      assert.match(windowId, /^\d+$/);
      await saveScreenshot(app.page, 'package-installed-ready');
    } finally {
      await app.stop();
    }
  });
});
