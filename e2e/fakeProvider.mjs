// A loopback stand-in for OpenAI-style providers, for the end-to-end tests: models, chat completions (plain
// and streamed), image generation (immediate or as an asynchronous task polled by id), reference uploads and
// the generated files themselves. Each provider under test gets its own API key; the fake tells them apart
// by the Bearer key and records every request it receives. Faults are injected per request.
//
//   const fake = await startFakeProvider();
//   fake.addProvider('sk-main', { models: ['gpt-5.4-mini', 'gpt-image-2'] });
//   provider.baseURL = fake.baseURL;                       // http://127.0.0.1:<port>/v1
//   fake.fail({ key: 'sk-main', path: '/chat/completions' }, { status: 429 });
//   ... fake.requests ... await fake.close();
import { createServer } from 'node:http';
import { randomUUID } from 'node:crypto';

// A 1×1 PNG, served as every generated or uploaded picture.
export const TINY_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * Provider profile (all optional):
 *   models: ids answered by GET /models (default: one text and one image model)
 *   modelsBody: exact body text of GET /models (overrides `models`)
 *   chat(body, request) → reply text, or { status, body, headers } for a full answer (default: "OK")
 *   stream: answer chat as "data:" event lines even when the request asks for no stream
 *   unavailableModels: models answering 404 model_not_found on chat
 *   imageMode: 'async' (default: a task id, polled at /tasks/<id>) or 'immediate' (picture addresses at once)
 *   pollsUntilDone: polls a task answers "processing" before "completed" (default 1)
 *   imagesPerTask: picture addresses per completed task (default: the request's n, else 1)
 *   failTask: tasks end "failed" with this message instead of "completed"
 *   taskLatencyMs: a task also stays "processing" until this long after it was created (a fixed generation time)
 */
export async function startFakeProvider() {
  const providers = new Map();
  const faults = [];
  const tasks = new Map();
  const requests = [];
  const sockets = new Set();

  const server = createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      void handle(request, response, Buffer.concat(chunks)).catch((error) => {
        if (!response.headersSent) response.writeHead(500, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ error: { message: String(error?.message ?? error) } }));
      });
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  const origin = `http://127.0.0.1:${port}`;

  const send = (response, status, body, headers = {}) => {
    const text = typeof body === 'string' ? body : JSON.stringify(body);
    response.writeHead(status, { 'Content-Type': 'application/json', 'X-Request-Id': `fake-${randomUUID()}`, ...headers });
    response.end(text);
  };

  function takeFault(record) {
    for (let i = 0; i < faults.length; i += 1) {
      const { match, fault } = faults[i];
      if (match.key !== undefined && match.key !== record.key) continue;
      if (match.method !== undefined && match.method !== record.method) continue;
      if (match.path !== undefined && !(match.path instanceof RegExp ? match.path.test(record.path) : record.path.endsWith(match.path))) continue;
      if (match.model !== undefined && record.json?.model !== match.model) continue;
      if (fault.times !== undefined) {
        fault.times -= 1;
        if (fault.times <= 0) faults.splice(i, 1);
      }
      return fault;
    }
    return null;
  }

  async function applyFault(fault, response) {
    if (fault.delayMs) await sleep(fault.delayMs);
    if (fault.cut) {
      // Headers and part of the body, then the connection drops.
      response.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': '4096' });
      response.write('{"data":[{"id":"cut');
      await sleep(20);
      response.socket?.destroy();
      return true;
    }
    if (fault.malformed) {
      send(response, fault.status ?? 200, '{"data": [ this is not json');
      return true;
    }
    if (fault.code !== undefined) {
      send(response, fault.status ?? 200, { code: fault.code, msg: fault.message ?? 'fake business error', data: null });
      return true;
    }
    if (fault.status !== undefined) {
      const body = fault.body ?? { error: { message: fault.message ?? `fake HTTP ${fault.status}`, type: fault.type ?? 'fake_error', code: fault.errorCode ?? String(fault.status) } };
      send(response, fault.status, body, fault.headers);
      return true;
    }
    return false;
  }

  async function handle(request, response, raw) {
    const url = new URL(request.url, origin);
    const authorization = request.headers.authorization ?? '';
    // Blanks around the key are not part of it (a key may be stored as pasted).
    const key = authorization.startsWith('Bearer ') ? authorization.slice(7).trim() : '';
    const contentType = request.headers['content-type'] ?? '';
    let json;
    if (contentType.includes('application/json') && raw.length > 0) {
      try {
        json = JSON.parse(raw.toString('utf8'));
      } catch {
        json = undefined;
      }
    }
    // Paths are read after the version prefix so a provider may use any base path ending in /v1.
    const path = url.pathname.replace(/^.*?\/v1(?=\/)/, '');
    const record = {
      at: Date.now(),
      method: request.method,
      url: request.url,
      path,
      query: Object.fromEntries(url.searchParams),
      headers: request.headers,
      authorization,
      key,
      contentType,
      bodyBytes: raw.length,
      body: contentType.startsWith('multipart/') ? undefined : raw.toString('utf8'),
      json,
    };
    requests.push(record);

    if (request.method === 'GET' && url.pathname.startsWith('/files/')) {
      response.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': TINY_PNG.length });
      response.end(TINY_PNG);
      return;
    }

    const fault = takeFault(record);
    if (fault && (await applyFault(fault, response))) return;

    const profile = providers.get(key);
    if (!profile) {
      send(response, 401, { error: { message: 'Incorrect API key provided', type: 'invalid_request_error', code: 'invalid_api_key' } });
      return;
    }

    if (request.method === 'GET' && path === '/models') {
      if (profile.modelsBody !== undefined) return send(response, 200, profile.modelsBody);
      const models = profile.models ?? ['gpt-5.4-mini', 'gpt-image-2'];
      return send(response, 200, { object: 'list', data: models.map((id) => ({ id, object: 'model', owned_by: 'fake' })) });
    }

    if (request.method === 'POST' && path === '/chat/completions') return chat(profile, record, response);

    if (request.method === 'POST' && path === '/images/generations') return createImages(profile, record, response);

    const task = /^\/(?:tasks|images\/generations)\/([^/]+)$/.exec(path);
    if (request.method === 'GET' && task) return pollTask(decodeURIComponent(task[1]), record, response);

    if (request.method === 'POST' && (path === '/uploads/images' || url.pathname.endsWith('/files/upload/stream'))) {
      const id = randomUUID();
      const expires = new Date(Date.now() + 72 * 3600 * 1000).toISOString();
      return send(response, 200, { code: 200, data: { url: `${origin}/files/${id}.png`, file_url: `${origin}/files/${id}.png`, expires_at: expires } });
    }

    send(response, 404, { error: { message: `Unknown path ${path}`, code: 'not_found' } });
  }

  async function chat(profile, record, response) {
    const body = record.json ?? {};
    const model = body.model;
    if ((profile.unavailableModels ?? []).includes(model)) {
      return send(response, 404, { error: { message: `The model ${model} does not exist`, code: 'model_not_found' } });
    }
    const answer = profile.chat ? await profile.chat(body, record) : 'OK';
    if (answer && typeof answer === 'object') return send(response, answer.status ?? 200, answer.body ?? '', answer.headers);
    const content = String(answer);
    if (body.stream === true || profile.stream) {
      const half = Math.ceil(content.length / 2);
      const lines = [content.slice(0, half), content.slice(half)].map(
        (piece) => `data: ${JSON.stringify({ id: 'chatcmpl-fake', model, choices: [{ index: 0, delta: { content: piece } }] })}\n\n`,
      );
      response.writeHead(200, { 'Content-Type': 'text/event-stream' });
      response.end(`${lines.join('')}data: [DONE]\n\n`);
      return;
    }
    send(response, 200, {
      id: `chatcmpl-${randomUUID()}`,
      object: 'chat.completion',
      model,
      choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
    });
  }

  function pictureUrls(count) {
    return Array.from({ length: count }, () => `${origin}/files/${randomUUID()}.png`);
  }

  function createImages(profile, record, response) {
    const body = record.json ?? {};
    const count = profile.imagesPerTask ?? (Number.isInteger(body.n) && body.n > 0 ? body.n : 1);
    if (profile.imageMode === 'immediate') {
      return send(response, 200, { created: Math.floor(Date.now() / 1000), data: pictureUrls(count).map((url) => ({ url })) });
    }
    const id = `task_${randomUUID()}`;
    tasks.set(id, {
      polls: 0,
      until: profile.pollsUntilDone ?? 1,
      readyAt: Date.now() + (profile.taskLatencyMs ?? 0),
      count,
      failTask: profile.failTask,
      key: record.key,
      request: body,
    });
    send(response, 200, { code: 200, data: [{ status: 'submitted', task_id: id }] });
  }

  function pollTask(id, record, response) {
    const task = tasks.get(id);
    if (!task || task.key !== record.key) return send(response, 404, { error: { message: `task ${id} not found`, code: 'task_not_found' } });
    task.polls += 1;
    if (task.polls <= task.until || Date.now() < task.readyAt) {
      return send(response, 200, { code: 200, data: { id, status: 'processing', progress: Math.min(90, task.polls * 30) } });
    }
    if (task.failTask) {
      return send(response, 200, { code: 200, data: { id, status: 'failed', progress: 100, error: { message: task.failTask, code: 'generation_failed' } } });
    }
    task.urls ??= pictureUrls(task.count);
    send(response, 200, {
      code: 200,
      data: { id, status: 'completed', progress: 100, result: { images: [{ url: task.urls }] }, image_urls: task.urls },
    });
  }

  return {
    port,
    origin,
    /** Base URL to store in a provider entry. */
    baseURL: `${origin}/v1`,
    /** Every request received, oldest first: method, path (after /v1), key, headers, body text, parsed JSON. */
    requests,
    tasks,
    addProvider(apiKey, profile = {}) {
      providers.set(apiKey, profile);
    },
    /**
     * Injects a fault into the requests matching {key?, method?, path? (suffix or RegExp), model?}. Fault:
     * {status, body?, headers?, message?}, {code} (a numeric code body), {delayMs} (alone: a slow answer),
     * {malformed: true}, {cut: true}; `times` limits how often it applies (default: every match).
     */
    fail(match, fault) {
      faults.push({ match, fault: { ...fault } });
    },
    clearFaults() {
      faults.length = 0;
    },
    requestsFor(apiKey, path) {
      return requests.filter((item) => item.key === apiKey && (path === undefined || item.path === path));
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
