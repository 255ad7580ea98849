// The loopback fake provider itself (no application needed): the endpoints and faults the provider and
// image tests rely on.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, TINY_PNG } from './fakeProvider.mjs';

describe('fake provider', () => {
  let fake;
  const call = (path, { key = 'sk-a', method = 'GET', body, headers = {} } = {}) =>
    fetch(`${fake.baseURL}${path}`, {
      method,
      headers: { Authorization: `Bearer ${key}`, ...(body !== undefined && typeof body !== 'object' ? {} : { 'Content-Type': 'application/json' }), ...headers },
      body: body === undefined ? undefined : typeof body === 'object' && !(body instanceof FormData) ? JSON.stringify(body) : body,
    });

  before(async () => {
    fake = await startFakeProvider();
    fake.addProvider('sk-a', { models: ['m1', 'm2'], chat: (body) => `echo ${body.messages.at(-1).content}`, unavailableModels: ['gone'] });
    fake.addProvider('sk-b', { imageMode: 'immediate' });
    fake.addProvider('sk-c', { pollsUntilDone: 2, failTask: 'content policy' });
    fake.addProvider('sk-slow', { pollsUntilDone: 0, taskLatencyMs: 300 });
  });
  after(() => fake.close());

  it('tells providers apart by key and refuses an unknown key', async () => {
    assert.deepEqual((await (await call('/models')).json()).data.map((model) => model.id), ['m1', 'm2']);
    assert.equal((await call('/models', { key: 'sk-nobody' })).status, 401);
    assert.deepEqual(fake.requestsFor('sk-a', '/models').length, 1);
  });

  it('answers chat plainly, as a stream, and 404 for an unavailable model', async () => {
    const plain = await (await call('/chat/completions', { method: 'POST', body: { model: 'm1', messages: [{ role: 'user', content: 'hi' }] } })).json();
    assert.equal(plain.choices[0].message.content, 'echo hi');
    const streamed = await (await call('/chat/completions', { method: 'POST', body: { model: 'm1', stream: true, messages: [{ role: 'user', content: 'hello' }] } })).text();
    const pieces = streamed.split('\n').filter((line) => line.startsWith('data: ') && !line.includes('[DONE]')).map((line) => JSON.parse(line.slice(6)).choices[0].delta.content);
    assert.equal(pieces.join(''), 'echo hello');
    assert.ok(streamed.trimEnd().endsWith('data: [DONE]'));
    const gone = await call('/chat/completions', { method: 'POST', body: { model: 'gone', messages: [] } });
    assert.equal(gone.status, 404);
    assert.equal((await gone.json()).error.code, 'model_not_found');
  });

  it('creates image tasks polled by id until they complete, and serves the pictures', async () => {
    const created = await (await call('/images/generations', { method: 'POST', body: { model: 'gpt-image-2', prompt: 'p', n: 3 } })).json();
    const id = created.data[0].task_id;
    assert.equal((await (await call(`/tasks/${id}?language=zh`)).json()).data.status, 'processing');
    const done = (await (await call(`/tasks/${id}`)).json()).data;
    assert.equal(done.status, 'completed');
    assert.equal(done.result.images[0].url.length, 3);
    const picture = await fetch(done.result.images[0].url[0]);
    assert.deepEqual(Buffer.from(await picture.arrayBuffer()), TINY_PNG);
    assert.equal((await call(`/tasks/${id}`, { key: 'sk-b' })).status, 404, 'another key does not see the task');
  });

  it('keeps a task processing until its fixed latency has passed', async () => {
    const created = await (await call('/images/generations', { key: 'sk-slow', method: 'POST', body: { model: 'gpt-image-2', prompt: 'p', n: 2 } })).json();
    const id = created.data[0].task_id;
    const early = await (await call(`/tasks/${id}`, { key: 'sk-slow' })).json();
    assert.equal(early.data.status, 'processing');
    await new Promise((done) => setTimeout(done, 320));
    const done = await (await call(`/tasks/${id}`, { key: 'sk-slow' })).json();
    assert.equal(done.data.status, 'completed');
    assert.equal(done.data.image_urls.length, 2);
  });

  it('answers immediate images and failed tasks', async () => {
    const immediate = await (await call('/images/generations', { key: 'sk-b', method: 'POST', body: { model: 'x', prompt: 'p' } })).json();
    assert.match(immediate.data[0].url, /\/files\/.+\.png$/);
    const task = (await (await call('/images/generations', { key: 'sk-c', method: 'POST', body: { model: 'x', prompt: 'p' } })).json()).data[0].task_id;
    let last;
    for (let poll = 0; poll < 3; poll += 1) last = (await (await call(`/tasks/${task}`, { key: 'sk-c' })).json()).data;
    assert.equal(last.status, 'failed');
    assert.equal(last.error.message, 'content policy');
  });

  it('accepts uploads on both upload paths and answers an address with an expiry', async () => {
    const form = new FormData();
    form.append('file', new Blob([TINY_PNG], { type: 'image/png' }), 'a.png');
    const answer = await (await fetch(`${fake.baseURL}/uploads/images`, { method: 'POST', headers: { Authorization: 'Bearer sk-a' }, body: form })).json();
    assert.match(answer.data.url, /^http:\/\/127\.0\.0\.1:\d+\/files\//);
    assert.ok(Date.parse(answer.data.expires_at) > Date.now());
    const stream = await fetch(`${fake.origin}/api/v1/files/upload/stream`, { method: 'POST', headers: { Authorization: 'Bearer sk-a' }, body: form });
    assert.equal(stream.status, 200);
    assert.ok(fake.requests.at(-1).bodyBytes > TINY_PNG.length);
  });

  it('injects faults per request: status, numeric code, delay, malformed body, cut connection, and counts', async () => {
    fake.fail({ key: 'sk-a', path: '/models' }, { status: 429, times: 1 });
    assert.equal((await call('/models')).status, 429);
    assert.equal((await call('/models')).status, 200, 'the fault applied once');
    fake.fail({ path: '/models' }, { code: 4001, message: '余额不足', times: 1 });
    assert.deepEqual(await (await call('/models')).json(), { code: 4001, msg: '余额不足', data: null });
    fake.fail({ path: '/models' }, { delayMs: 300, times: 1 });
    const started = Date.now();
    assert.equal((await call('/models')).status, 200);
    assert.ok(Date.now() - started >= 290);
    fake.fail({ path: '/models' }, { malformed: true, times: 1 });
    await assert.rejects((await call('/models')).json(), SyntaxError);
    fake.fail({ path: '/models' }, { cut: true, times: 1 });
    await assert.rejects(async () => (await call('/models')).text());
    fake.fail({ model: 'm2' }, { status: 503, times: 1 });
    assert.equal((await call('/chat/completions', { method: 'POST', body: { model: 'm1', messages: [{ role: 'user', content: 'x' }] } })).status, 200);
    assert.equal((await call('/chat/completions', { method: 'POST', body: { model: 'm2', messages: [{ role: 'user', content: 'x' }] } })).status, 503);
    assert.equal(fake.requests.at(-1).json.model, 'm2');
  });
});
