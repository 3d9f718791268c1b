// Contract test: sends real requests to a running halcyr-devservice and checks
// every answer (status, media type, required headers, body schema) against
// api/halcyr.openapi.yaml. It also checks that every route the service has is
// described, that every described operation exists, and that every status an
// operation documents is actually reached (unless the document marks it
// `x-devservice-unreachable`, with the reason).
//
// usage: node contract.mjs <halcyr-devservice binary> <openapi.yaml> <ui folder with node_modules>
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [binary, specPath, uiDir] = process.argv.slice(2);
if (!binary || !specPath || !uiDir) {
  console.error('usage: node contract.mjs <binary> <openapi.yaml> <ui folder>');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(uiDir), 'package.json'));
const YAML = require('yaml');
const Ajv2020 = require('ajv/dist/2020').default;

const doc = YAML.parse(readFileSync(specPath, 'utf8'));
const failures = [];
const reached = new Set(); // "METHOD template status-key"

// ---- the document ---------------------------------------------------------

const ajv = new Ajv2020({ allErrors: true, strict: true });
ajv.addFormat('date-time', (s) => /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$/.test(s) && !Number.isNaN(Date.parse(s)));
ajv.addKeyword({ keyword: 'example' });

function rewriteRefs(node) {
  if (Array.isArray(node)) return node.map(rewriteRefs);
  if (node && typeof node === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(node)) {
      out[k] = k === '$ref' && typeof v === 'string' ? v.replace('#/components/schemas/', 'halcyr#/$defs/') : rewriteRefs(v);
    }
    return out;
  }
  return node;
}
ajv.addSchema({ $id: 'halcyr', $defs: rewriteRefs(doc.components?.schemas ?? {}) });

function resolve(obj) {
  let o = obj;
  while (o && o.$ref) {
    const parts = o.$ref.replace(/^#\//, '').split('/').map((p) => p.replace(/~1/g, '/').replace(/~0/g, '~'));
    o = parts.reduce((acc, p) => acc?.[p], doc);
    if (!o) throw new Error(`unresolvable $ref ${obj.$ref}`);
  }
  return o;
}

const validators = new Map();
function validatorFor(schema) {
  const key = JSON.stringify(schema);
  if (!validators.has(key)) validators.set(key, ajv.compile(rewriteRefs(schema)));
  return validators.get(key);
}

const METHODS = ['get', 'put', 'post', 'delete', 'options', 'head', 'patch', 'trace'];
const operations = [];
for (const [template, item] of Object.entries(doc.paths ?? {})) {
  for (const m of METHODS) if (item[m]) operations.push({ method: m.toUpperCase(), template, op: item[m] });
}

// ---- checking one answer ----------------------------------------------------

function checkBody(label, content, answer) {
  const media = (answer.headers.get('content-type') ?? '').split(';')[0].trim();
  if (!content) {
    if (answer.text.length > 0) failures.push(`${label}: documented without a body, got ${answer.text.slice(0, 120)}`);
    return;
  }
  const entry = content[media] ?? content['*/*'];
  if (!entry) {
    failures.push(`${label}: media type "${media}" is not one of ${Object.keys(content).join(', ')}`);
    return;
  }
  if (media === 'text/event-stream') return checkEvents(label, answer.text);
  if (!/^application\/(.+\+)?json$/.test(media)) {
    if (!media) failures.push(`${label}: answer without a media type`);
    return; // bytes (attachments): the media type is the one they were sent with
  }
  let value;
  try {
    value = JSON.parse(answer.text);
  } catch {
    failures.push(`${label}: body is not JSON: ${answer.text.slice(0, 120)}`);
    return;
  }
  const validate = validatorFor(entry.schema ?? {});
  if (!validate(value)) {
    failures.push(`${label}: ${ajv.errorsText(validate.errors)}\n    body: ${answer.text.slice(0, 300)}`);
  }
}

// An event stream: every event has a known type, an id above the one before
// and data that matches the schema the document names for its type.
let eventSchemas = {};
function checkEvents(label, text) {
  let last = 0;
  let count = 0;
  for (const block of text.replace(/\r\n/g, '\n').split('\n\n')) {
    const fields = { data: '' };
    for (const line of block.split('\n')) {
      if (!line || line.startsWith(':')) continue;
      const colon = line.indexOf(':');
      const name = colon < 0 ? line : line.slice(0, colon);
      const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
      if (name === 'data') fields.data += value;
      else fields[name] = value;
    }
    if (!fields.event) continue;
    count += 1;
    const ref = eventSchemas[fields.event];
    if (!ref) {
      failures.push(`${label}: event type "${fields.event}" is not documented`);
      continue;
    }
    const id = Number(fields.id);
    if (!/^[0-9]+$/.test(fields.id ?? '') || id <= last) failures.push(`${label}: event id "${fields.id}" does not grow (after ${last})`);
    last = id;
    let data;
    try {
      data = JSON.parse(fields.data);
    } catch {
      failures.push(`${label}: ${fields.event} data is not JSON: ${fields.data.slice(0, 120)}`);
      continue;
    }
    const validate = validatorFor({ $ref: ref });
    if (!validate(data)) failures.push(`${label}: ${fields.event}: ${ajv.errorsText(validate.errors)}`);
  }
  if (count === 0) failures.push(`${label}: the stream carried no event`);
}

function checkAnswer(method, template, answer) {
  const label = `${method} ${template} -> ${answer.status}`;
  const op = operations.find((o) => o.method === method && o.template === template);
  if (!op) {
    // Not an operation (unknown route, wrong method): the answer must still be a problem document.
    checkBody(label, { 'application/problem+json': { schema: { $ref: '#/components/schemas/Problem' } } }, answer);
    return;
  }
  const key = op.op.responses?.[String(answer.status)] ? String(answer.status) : 'default';
  const documented = op.op.responses?.[key];
  if (!documented) {
    failures.push(`${label}: status not documented (no default either)`);
    return;
  }
  reached.add(`${method} ${template} ${key}`);
  const response = resolve(documented);
  eventSchemas = response['x-halcyr-events'] ?? {};
  for (const [name, header] of Object.entries(response.headers ?? {})) {
    if (resolve(header).required && !answer.headers.has(name)) failures.push(`${label}: required header ${name} missing`);
  }
  checkBody(label, response.content, answer);
}

// ---- the service ------------------------------------------------------------

function start(args) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(binary, ['--listen', '127.0.0.1:0', ...args], { stdio: ['ignore', 'pipe', 'ignore'] });
    let buffered = '';
    const lines = [];
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      buffered += chunk;
      let nl;
      while ((nl = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, nl);
        buffered = buffered.slice(nl + 1);
        lines.push(line);
        const m = /^halcyr-devservice listening on (http:\/\/127\.0\.0\.1:\d+)\/$/.exec(line);
        if (m) resolvePromise({ base: m[1], child, lines });
      }
    });
    child.on('exit', (code) => reject(new Error(`halcyr-devservice exited with ${code} before listening`)));
  });
}

function client(base) {
  return async function call(method, template, { path: concrete, token, workspace, json, raw, contentType, expect, headers: extra } = {}) {
    const headers = { ...extra };
    if (token) headers.Authorization = `Bearer ${token}`;
    if (workspace !== undefined) headers['X-Halcyr-Workspace'] = workspace;
    let body;
    if (json !== undefined) {
      body = JSON.stringify(json);
      headers['Content-Type'] = 'application/json';
    }
    if (raw !== undefined) {
      body = raw;
      headers['Content-Type'] = contentType ?? 'application/json';
    }
    const res = await fetch(base + (concrete ?? template), { method, headers, body });
    const answer = { status: res.status, headers: res.headers, text: await res.text() };
    checkAnswer(method, template, answer);
    if (expect !== undefined && answer.status !== expect) {
      failures.push(`${method} ${concrete ?? template}: expected ${expect}, got ${answer.status}: ${answer.text.slice(0, 200)}`);
    }
    try {
      answer.json = answer.text ? JSON.parse(answer.text) : undefined;
    } catch {
      answer.json = undefined;
    }
    return answer;
  };
}

// ---- the exchanges ----------------------------------------------------------

const BIG = JSON.stringify({ email: 'a'.repeat(2 * 1024 * 1024) + '@b.c' });

// Sends the generic bad bodies (400, 413, 415, 422) to an operation that takes one.
async function badBodies(call, method, template, opts, invalid) {
  await call(method, template, { ...opts, raw: '{"broken": ', expect: 400 });
  await call(method, template, { ...opts, raw: BIG, expect: 413 });
  await call(method, template, { ...opts, raw: '{}', contentType: 'text/plain', expect: 415 });
  await call(method, template, { ...opts, json: invalid, expect: 422 });
}

async function codeFor(call, email) {
  const outbox = await call('GET', '/_dev/outbox', { path: `/_dev/outbox?to=${encodeURIComponent(email)}`, expect: 200 });
  return outbox.json.mails.at(-1).code;
}

async function signIn(call, email) {
  await call('POST', '/auth/request-code', { json: { email }, expect: 202 });
  const code = await codeFor(call, email);
  const answer = await call('POST', '/auth/verify-code', { json: { email, code }, expect: 200 });
  return answer.json;
}

async function exercise() {
  const service = await start(['--memory', '--test-controls', '--seed', 'demo']);
  const off = await start(['--memory']);
  try {
    const call = client(service.base);
    const callOff = client(off.base);

    // Sign-in.
    await call('GET', '/v1/health', { expect: 200 });
    await call('POST', '/auth/resend-code', { json: { email: 'c@example.com' }, expect: 202 });
    await badBodies(call, 'POST', '/auth/request-code', {}, { email: 12 });
    await badBodies(call, 'POST', '/auth/resend-code', {}, { email: 'no-at-sign' });
    await badBodies(call, 'POST', '/auth/verify-code', {}, { email: 'c@example.com', code: 'abc' });
    await call('POST', '/auth/verify-code', { json: { email: 'nobody@example.com', code: '123456' }, expect: 400 });
    await call('POST', '/auth/request-code', { json: { email: 'lock@example.com' }, expect: 202 });
    const lockCode = await codeFor(call, 'lock@example.com');
    const wrong = lockCode === '000000' ? '000001' : '000000';
    for (let i = 0; i < 5; i++) await call('POST', '/auth/verify-code', { json: { email: 'lock@example.com', code: wrong }, expect: 400 });
    await call('POST', '/auth/verify-code', { json: { email: 'lock@example.com', code: lockCode }, expect: 429 });
    // A locked address gets no new code until the locked one runs out.
    await call('POST', '/auth/request-code', { json: { email: 'lock@example.com' }, expect: 429 });
    await call('POST', '/auth/resend-code', { json: { email: 'lock@example.com' }, expect: 429 });

    const user = await signIn(call, 'contract@example.com');
    const other = await signIn(call, 'other@example.com');
    const token = user.access_token;

    // Profile and sign-out.
    await call('GET', '/auth/me', { token, expect: 200 });
    await call('GET', '/auth/me', { expect: 401 });
    await call('PATCH', '/auth/me', { token, json: { firstName: 'Con', lastName: 'Tract', role: 'eng' }, expect: 200 });
    await call('PATCH', '/auth/me', { json: { firstName: 'x' }, expect: 401 });
    await badBodies(call, 'PATCH', '/auth/me', { token }, { firstName: 5 });
    const spare = await signIn(call, 'spare@example.com');
    await call('POST', '/auth/logout', { token: spare.access_token, expect: 204 });
    await call('POST', '/auth/logout', { token: spare.access_token, expect: 401 });
    await call('GET', '/auth/oidc/session', { expect: 401 });

    // Status, in every scenario.
    const scenarios = (await call('GET', '/_dev/scenario', { expect: 200 })).json.available;
    for (const brain of scenarios) {
      await call('POST', '/_dev/scenario', { json: { brain }, expect: 200 });
      await call('GET', '/v1/health', { expect: brain === 'service-down' ? 503 : 200 });
      await call('GET', '/v1/brain/status', { token, expect: brain === 'brain-error' ? 503 : 200 });
    }
    await call('POST', '/_dev/scenario', { json: { brain: 'healthy', overrides: { files_behind: 2 } }, expect: 200 });
    await call('GET', '/v1/brain/status', { token, workspace: 'new', expect: 200 });
    await call('GET', '/v1/brain/status', { expect: 401 });
    await call('GET', '/v1/brain/status', { token, workspace: 'ws_not_mine', expect: 403 });
    await badBodies(call, 'POST', '/_dev/scenario', {}, { brain: 'no-such-scenario' });

    // Workspaces and the inbound list.
    const list = await call('GET', '/v1/workspaces', { token, expect: 200 });
    await call('GET', '/v1/workspaces', { token, workspace: list.json.workspaces[1].workspace_id, expect: 200 });
    await call('GET', '/v1/workspaces', { expect: 401 });
    await call('GET', '/v1/workspaces', { token, workspace: 'ws_not_mine', expect: 403 });
    const inbound = (p) => `/v1/handoff/inbound?principal_id=${encodeURIComponent(p)}`;
    await call('GET', '/v1/handoff/inbound', { path: inbound(user.sub), token, expect: 200 });
    await call('GET', '/v1/handoff/inbound', { path: inbound(other.sub), token, expect: 403 });
    await call('GET', '/v1/handoff/inbound', { path: inbound(user.sub), expect: 401 });
    await call('GET', '/v1/handoff/inbound', { token, expect: 422 });

    // Hand-off: send, pick up and reject, each principal bound to the token.
    const ines = await signIn(call, 'ines.marlow@example.com');
    const demo = { workspace: 'ws_demo' };
    const packet = (to, extra = {}) => ({ workspace_id: 'ws_demo', source_workspace_id: 'ws_demo', target_workspace_id: 'ws_demo',
      source_run_id: 'cs_contract', sender_principal_id: user.sub, recipient_principal_id: to, title: 'Handoff: contract',
      summary: 'contract', seed_body: { version: 'kestrow.handoff.v1', intent: 'contract' }, ...extra });
    const sentA = await call('POST', '/v1/handoff', { token, ...demo, json: packet(ines.sub), expect: 201 });
    const sentB = await call('POST', '/v1/handoff', { token, ...demo, json: packet(ines.sub), expect: 201 });
    await call('POST', '/v1/handoff', { token, ...demo, json: packet(ines.sub, { sender_principal_id: ines.sub }), expect: 403 });
    await call('POST', '/v1/handoff', { json: packet(ines.sub), expect: 401 });
    await badBodies(call, 'POST', '/v1/handoff', { token, ...demo }, packet(user.sub));
    const inboundOf = (p) => `/v1/handoff/inbound?principal_id=${encodeURIComponent(p)}`;
    await call('GET', '/v1/handoff/inbound', { path: inboundOf(ines.sub), token: ines.access_token, ...demo, expect: 200 });
    for (const [verb, id, body] of [['consume', sentA.json.packet_id, { recipient_principal_id: ines.sub, target_run_id: 'kestrow-pickup-1' }],
      ['reject', sentB.json.packet_id, { recipient_principal_id: ines.sub }]]) {
      const t = `/v1/handoff/{packet_id}/${verb}`;
      const at = `/v1/handoff/${encodeURIComponent(id)}/${verb}`;
      const as = { token: ines.access_token, ...demo };
      await call('POST', t, { path: at, ...as, json: { recipient_principal_id: user.sub }, expect: 403 });
      await call('POST', t, { path: at, token, ...demo, json: { recipient_principal_id: user.sub }, expect: 404 });
      await call('POST', t, { path: at, json: body, expect: 401 });
      await badBodies(call, 'POST', t, { path: at, ...as }, { recipient_principal_id: 7 });
      await call('POST', t, { path: at, ...as, json: body, expect: 200 });
      await call('POST', t, { path: at, ...as, json: body, expect: 409 });
    }

    // Chats, memory and attachments.
    const png = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex').toString('base64');
    const sent = await call('POST', '/v1/chat', { token, json: { session_id: null, text: 'a table, math, code and links please',
      attachments: [{ name: 'dot.png', mime: 'image/png', data_b64: png }] }, expect: 200 });
    const chatId = sent.json.session.id;
    await call('POST', '/v1/chat', { token, json: { session_id: chatId, text: 'erd sequence flowchart class diagram pie xychart chart boxes broken diagram payload long diagram', think: true }, expect: 200 });
    await call('POST', '/_dev/assistant/next', { json: { text: '**exact** answer' }, expect: 200 });
    await call('POST', '/v1/chat', { token, json: { session_id: chatId, text: 'anything' }, expect: 200 });
    await call('POST', '/v1/chat', { token, json: { session_id: 'cs_not_there', text: 'hi' }, expect: 404 });
    await call('POST', '/v1/chat', { json: { session_id: null, text: 'hi' }, expect: 401 });
    await call('POST', '/v1/chat', { token, workspace: 'ws_not_mine', json: { session_id: null, text: 'hi' }, expect: 403 });
    await call('POST', '/v1/chat', { token, raw: '{"text": ', expect: 400 });
    await call('POST', '/v1/chat', { token, raw: '{}', contentType: 'text/plain', expect: 415 });
    await call('POST', '/v1/chat', { token, json: { session_id: null, text: '  ' }, expect: 422 });
    const bigFile = Buffer.alloc(6 * 1024 * 1024).toString('base64');
    await call('POST', '/v1/chat', { token, json: { session_id: null, text: 'big', attachments: [{ name: 'big.png', mime: 'image/png', data_b64: bigFile }] }, expect: 413 });
    await call('GET', '/v1/chat/sessions', { token, expect: 200 });
    await call('GET', '/v1/chat/sessions', { expect: 401 });
    await call('GET', '/v1/chat/sessions', { token, workspace: 'ws_not_mine', expect: 403 });
    const one = (id) => `/v1/chat/sessions/${encodeURIComponent(id)}`;
    const loaded = await call('GET', '/v1/chat/sessions/{id}', { path: one(chatId), token, expect: 200 });
    await call('GET', '/v1/chat/sessions/{id}', { path: one('cs_not_there'), token, expect: 404 });
    await call('GET', '/v1/chat/sessions/{id}', { path: one(chatId), expect: 401 });
    await call('GET', '/v1/chat/sessions/{id}', { path: one(chatId), token, workspace: 'ws_not_mine', expect: 403 });
    const file = loaded.json.session.messages[0].attachments[0];
    await call('GET', '/v1/chat/attachments/{id}', { path: file.url, token, expect: 200 });
    await call('GET', '/v1/chat/attachments/{id}', { path: file.url, token: other.access_token, expect: 404 });
    await call('GET', '/v1/chat/attachments/{id}', { path: file.url, expect: 401 });
    await call('GET', '/v1/chat/attachments/{id}', { path: file.url, token, workspace: 'ws_not_mine', expect: 403 });
    await call('POST', '/v1/chat/compact', { token, json: { session_id: chatId, keep: 2 }, expect: 200 });
    await call('POST', '/v1/chat/compact', { token, json: { session_id: 'cs_not_there', keep: 2 }, expect: 404 });
    await call('POST', '/v1/chat/compact', { json: { session_id: chatId, keep: 2 }, expect: 401 });
    await call('POST', '/v1/chat/compact', { token, workspace: 'ws_not_mine', json: { session_id: chatId, keep: 2 }, expect: 403 });
    await badBodies(call, 'POST', '/v1/chat/compact', { token }, { session_id: chatId, keep: -1 });
    await call('GET', '/v1/chat/memory', { token, expect: 200 });
    await call('GET', '/v1/chat/memory', { expect: 401 });
    await call('GET', '/v1/chat/memory', { token, workspace: 'ws_not_mine', expect: 403 });
    await call('POST', '/_dev/clock', { json: { advance_ms: 31 * 24 * 3600 * 1000 }, expect: 200 });
    const later = (await signIn(call, 'contract@example.com')).access_token; // the old token expired meanwhile
    await call('GET', '/v1/chat/sessions/{id}', { path: one(chatId), token: later, expect: 200 });
    await call('GET', '/v1/chat/attachments/{id}', { path: file.url, token: later, expect: 410 });
    await call('POST', '/_dev/clock', { json: { reset: true }, expect: 200 });
    await call('POST', '/v1/chat', { token, json: { session_id: null, text: 'a second chat about a failing deploy' }, expect: 200 });
    await call('DELETE', '/v1/chat/sessions/{id}', { path: one(chatId), token, expect: 204 });
    await call('DELETE', '/v1/chat/sessions/{id}', { path: one(chatId), token, expect: 404 });
    await call('DELETE', '/v1/chat/sessions/{id}', { path: one(chatId), expect: 401 });
    await call('DELETE', '/v1/chat/sessions/{id}', { path: one(chatId), token, workspace: 'ws_not_mine', expect: 403 });
    await call('POST', '/v1/chat/compact-all', { token, expect: 200 });
    await call('POST', '/v1/chat/compact-all', { expect: 401 });
    await call('POST', '/v1/chat/compact-all', { token, workspace: 'ws_not_mine', expect: 403 });
    await call('POST', '/_dev/faults', { json: { method: 'POST', path: '/v1/chat', status: 502, times: 1 }, expect: 201 });
    await call('POST', '/v1/chat', { token, json: { session_id: null, text: 'hi' }, expect: 502 });
    await call('POST', '/_dev/assistant', { json: { latency_ms: 20 }, expect: 200 });
    await call('GET', '/_dev/assistant', { expect: 200 });
    await call('POST', '/v1/chat', { token, json: { session_id: null, text: 'hi' }, expect: 200 });
    await badBodies(call, 'POST', '/_dev/assistant', {}, { latency_ms: 60001 });
    await badBodies(call, 'POST', '/_dev/assistant/next', {}, { text: 5 });

    // Runs, their streams and the flow read.
    const key = () => ({ 'Idempotency-Key': `k-${Math.random().toString(36).slice(2)}` });
    const oneStage = { task: 'contract run', stages: [{ title: 'Only', agent_id: 'briefwarden', model_id: null, brief: null, gate: null, cap: null, node_id: 'n1' }] };
    await call('POST', '/_dev/runs', { json: { step_ms: 2 }, expect: 200 });
    const fixedKey = key();
    const created = await call('POST', '/v1/runs', { token, headers: fixedKey, json: oneStage, expect: 201 });
    const runId = created.json.run_id;
    await call('POST', '/v1/runs', { token, headers: fixedKey, json: oneStage, expect: 200 });
    await call('POST', '/v1/runs', { token, json: oneStage, expect: 400 });
    await call('POST', '/v1/runs', { json: oneStage, headers: key(), expect: 401 });
    await call('POST', '/v1/runs', { token, workspace: 'ws_not_mine', headers: key(), json: oneStage, expect: 403 });
    await badBodies(call, 'POST', '/v1/runs', { token, headers: key() }, { task: 5 });
    const run = (id, rest = '') => `/v1/runs/${encodeURIComponent(id)}${rest}`;
    await call('GET', '/v1/runs/{run_id}/events', { path: run(runId, '/events'), token, expect: 200 });
    await call('GET', '/v1/runs/{run_id}/events', { path: run(runId, '/events'), token, headers: { 'Last-Event-ID': '3' }, expect: 200 });
    await call('GET', '/v1/runs/{run_id}/events', { path: run(runId, '/events'), token, headers: { 'Last-Event-ID': 'three' }, expect: 400 });
    await call('GET', '/v1/runs/{run_id}/events', { path: run(runId, '/events'), expect: 401 });
    await call('GET', '/v1/runs/{run_id}/events', { path: run(runId, '/events'), token, workspace: 'ws_not_mine', expect: 403 });
    await call('GET', '/v1/runs/{run_id}/events', { path: run('run_none', '/events'), token, expect: 404 });
    for (const [template, rest] of [['/v1/runs/{run_id}', ''], ['/v1/runs/{run_id}/trace', '/trace'], ['/v1/runs/{run_id}/artifacts', '/artifacts']]) {
      await call('GET', template, { path: run(runId, rest), token, expect: 200 });
      await call('GET', template, { path: run(runId, rest), expect: 401 });
      await call('GET', template, { path: run(runId, rest), token, workspace: 'ws_not_mine', expect: 403 });
      await call('GET', template, { path: run(runId, rest), token: other.access_token, expect: 404 });
    }
    const artifacts = (await call('GET', '/v1/runs/{run_id}/artifacts', { path: run(runId, '/artifacts'), token, expect: 200 })).json.artifacts;
    for (const a of artifacts.filter((x) => x.file)) {
      await call('GET', '/v1/runs/{run_id}/artifacts/{file}', { path: run(runId, `/artifacts/${encodeURIComponent(a.file)}`), token, expect: 200 });
    }
    const fileTemplate = '/v1/runs/{run_id}/artifacts/{file}';
    await call('GET', fileTemplate, { path: run(runId, '/artifacts/none'), token, expect: 404 });
    await call('GET', fileTemplate, { path: run(runId, '/artifacts/none'), expect: 401 });
    await call('GET', fileTemplate, { path: run(runId, '/artifacts/none'), token, workspace: 'ws_not_mine', expect: 403 });
    await call('GET', '/v1/runs', { token, expect: 200 });
    await call('GET', '/v1/runs', { path: '/v1/runs?limit=1&flow_id=x&epic=e&project=p', token, expect: 200 });
    await call('GET', '/v1/runs', { path: '/v1/runs?after=zz', token, expect: 400 });
    await call('GET', '/v1/runs', { path: '/v1/runs?limit=0', token, expect: 422 });
    await call('GET', '/v1/runs', { expect: 401 });
    await call('GET', '/v1/runs', { token, workspace: 'ws_not_mine', expect: 403 });

    await call('POST', '/_dev/runs', { json: { step_ms: 600000 }, expect: 200 });
    const gated = (await call('POST', '/v1/runs', { token, headers: key(), json: { task: 'gated' }, expect: 201 })).json.run_id;
    const approval = run(gated, '/approvals/implement');
    const decide = '/v1/runs/{run_id}/approvals/{node_id}';
    await call('POST', decide, { path: approval, token, json: { decision: 'approve' }, expect: 409 });
    await call('POST', '/_dev/runs/{run_id}/status', { path: `/_dev/runs/${gated}/status`, json: { status: 'paused_for_approval' }, expect: 200 });
    const waiting = (await call('GET', '/v1/runs/{run_id}', { path: run(gated), token, expect: 200 })).json.approvals[0];
    const forced = run(gated, `/approvals/${encodeURIComponent(waiting.node_id)}`);
    await call('POST', decide, { path: forced, token, json: { decision: 'merge' }, expect: 422 });
    await call('POST', decide, { path: forced, token, raw: '{"decision": ', expect: 400 });
    await call('POST', decide, { path: forced, token, raw: '{}', contentType: 'text/plain', expect: 415 });
    await call('POST', decide, { path: forced, json: { decision: 'approve' }, expect: 401 });
    await call('POST', decide, { path: forced, token, workspace: 'ws_not_mine', json: { decision: 'approve' }, expect: 403 });
    await call('POST', decide, { path: run('run_none', '/approvals/x'), token, json: { decision: 'approve' }, expect: 404 });
    await call('POST', decide, { path: forced, token, json: { decision: 'approve', reason: 'ok' }, expect: 200 });
    const cancelT = '/v1/runs/{run_id}/cancel';
    await call('POST', cancelT, { path: run(gated, '/cancel'), token, raw: '{"reason": ', expect: 400 });
    await call('POST', cancelT, { path: run(gated, '/cancel'), token, raw: '{}', contentType: 'text/plain', expect: 415 });
    await call('POST', cancelT, { path: run(gated, '/cancel'), json: {}, expect: 401 });
    await call('POST', cancelT, { path: run(gated, '/cancel'), token, workspace: 'ws_not_mine', json: {}, expect: 403 });
    await call('POST', cancelT, { path: run('run_none', '/cancel'), token, json: {}, expect: 404 });
    await call('POST', cancelT, { path: run(gated, '/cancel'), token, expect: 200 });
    await call('POST', cancelT, { path: run(gated, '/cancel'), token, json: { reason: 'again' }, expect: 409 });
    await call('POST', '/_dev/runs/{run_id}/drop', { path: `/_dev/runs/${gated}/drop`, expect: 200 });
    await call('POST', '/_dev/runs/{run_id}/drop', { path: '/_dev/runs/run_none/drop', expect: 404 });
    await call('POST', '/_dev/runs/{run_id}/status', { path: '/_dev/runs/run_none/status', json: { status: 'failed' }, expect: 404 });
    await badBodies(call, 'POST', '/_dev/runs/{run_id}/status', { path: `/_dev/runs/${gated}/status` }, { status: 'sleeping' });
    await call('GET', '/_dev/runs', { expect: 200 });
    await badBodies(call, 'POST', '/_dev/runs', {}, { step_ms: 0 });
    await call('DELETE', '/v1/runs/{run_id}', { path: run(gated), expect: 401 });
    await call('DELETE', '/v1/runs/{run_id}', { path: run(gated), token, workspace: 'ws_not_mine', expect: 403 });
    await call('DELETE', '/v1/runs/{run_id}', { path: run(gated), token, expect: 204 });
    await call('DELETE', '/v1/runs/{run_id}', { path: run(gated), token, expect: 404 });

    // Before a run: gathering context (one answer or a stream) and planning.
    for (const template of ['/v1/gather', '/v1/gather/stream']) {
      await call('POST', template, { token, json: { task: 'Fix the login screen', epic: 'EP-1', project: 'core' }, expect: 200 });
      await call('POST', template, { token, json: { task: 'Fix the login screen #gather-fail' }, expect: 200 });
      await badBodies(call, 'POST', template, { token }, { task: '   ' });
      await call('POST', template, { json: { task: 'x' }, expect: 401 });
      await call('POST', template, { token, workspace: 'ws_not_mine', json: { task: 'x' }, expect: 403 });
    }
    await call('POST', '/v1/gather', { token, json: { task: 'Fix it #gather-cut' }, expect: 503 });
    await call('POST', '/v1/plan', { token, json: { task: 'Review the payment diff', domain: 'general', class_of_service: 'balanced' }, expect: 200 });
    await call('POST', '/v1/plan', { token, json: { task: 'Review it #plan-fail' }, expect: 200 });
    await badBodies(call, 'POST', '/v1/plan', { token }, { task: 7 });
    await call('POST', '/v1/plan', { json: { task: 'x' }, expect: 401 });
    await call('POST', '/v1/plan', { token, workspace: 'ws_not_mine', json: { task: 'x' }, expect: 403 });

    // Flows: list, create, read, update, attach to an epic, delete.
    const flow = (id) => `/v1/flows/${encodeURIComponent(id)}`;
    const epicFlows = (epic) => `/v1/epics/${encodeURIComponent(epic)}/flows`;
    const flowGraph = { nodes: [{ id: 'task', type: 'task', x: 220, y: 520, attach: [{ c: '#fff', v: 'a' }] }], edges: [['task', 'out', 'kept']] };
    const madeFlow = await call('POST', '/v1/flows', { token, json: { title: 'Contract flow', graph: flowGraph, schema_version: 1, visibility: 'private' }, expect: 201 });
    const madeId = madeFlow.json.flow_id;
    await badBodies(call, 'POST', '/v1/flows', { token }, { title: ' ', graph: { nodes: [{ id: 1 }], edges: [['a']] } });
    await call('POST', '/v1/flows', { json: { title: 'x', graph: flowGraph }, expect: 401 });
    await call('POST', '/v1/flows', { token, workspace: 'ws_not_mine', json: { title: 'x', graph: flowGraph }, expect: 403 });
    await call('GET', '/v1/flows', { token, expect: 200 });
    await call('GET', '/v1/flows', { path: '/v1/flows?epic=%20', token, expect: 422 });
    await call('GET', '/v1/flows', { expect: 401 });
    await call('GET', '/v1/flows', { token, workspace: 'ws_not_mine', expect: 403 });
    await call('GET', '/v1/flows/{id}', { path: flow('flow-drift-review'), token, expect: 200 });
    await call('GET', '/v1/flows/{id}', { path: flow('flow-none'), token, expect: 404 });
    await call('GET', '/v1/flows/{id}', { path: flow('flow-drift-review'), expect: 401 });
    await call('GET', '/v1/flows/{id}', { path: flow('flow-drift-review'), token, workspace: 'ws_not_mine', expect: 403 });
    await call('PUT', '/v1/flows/{id}', { path: flow(madeId), token, json: { title: 'Renamed', graph: flowGraph }, expect: 200 });
    await call('PUT', '/v1/flows/{id}', { path: flow('flow-none'), token, json: { title: 'Renamed', graph: flowGraph }, expect: 404 });
    await badBodies(call, 'PUT', '/v1/flows/{id}', { path: flow(madeId), token }, { title: 'x', graph: flowGraph, visibility: 'private' });
    await call('PUT', '/v1/flows/{id}', { path: flow(madeId), json: { title: 'x', graph: flowGraph }, expect: 401 });
    await call('PUT', '/v1/flows/{id}', { path: flow(madeId), token, workspace: 'ws_not_mine', json: { title: 'x', graph: flowGraph }, expect: 403 });
    await call('POST', '/v1/epics/{epic}/flows', { path: epicFlows('EP 1/2'), token, json: { flow_id: madeId }, expect: 204 });
    await call('GET', '/v1/flows', { path: `/v1/flows?epic=${encodeURIComponent('EP 1/2')}`, token, expect: 200 });
    await call('POST', '/v1/epics/{epic}/flows', { path: epicFlows('EP-1'), token, json: { flow_id: 'flow-none' }, expect: 404 });
    await badBodies(call, 'POST', '/v1/epics/{epic}/flows', { path: epicFlows('EP-1'), token }, { flow_id: 7 });
    await call('POST', '/v1/epics/{epic}/flows', { path: epicFlows('EP-1'), json: { flow_id: madeId }, expect: 401 });
    await call('POST', '/v1/epics/{epic}/flows', { path: epicFlows('EP-1'), token, workspace: 'ws_not_mine', json: { flow_id: madeId }, expect: 403 });
    await call('DELETE', '/v1/flows/{id}', { path: flow(madeId), expect: 401 });
    await call('DELETE', '/v1/flows/{id}', { path: flow(madeId), token, workspace: 'ws_not_mine', expect: 403 });
    await call('DELETE', '/v1/flows/{id}', { path: flow(madeId), token, expect: 204 });
    await call('DELETE', '/v1/flows/{id}', { path: flow(madeId), token, expect: 404 });

    // Models and provider accounts.
    const prov = (id, rest = '') => `/v1/providers/${encodeURIComponent(id)}${rest}`;
    const denied = async (method, template, path, json) => {
      await call(method, template, { path, json, expect: 401 });
      await call(method, template, { path, json, token, workspace: 'ws_not_mine', expect: 403 });
    };
    await call('GET', '/v1/models', { token, expect: 200 });
    await denied('GET', '/v1/models', '/v1/models');
    const keyT = '/v1/providers/{provider_id}/key';
    await call('POST', keyT, { path: prov('openai', '/key'), token, json: { key: 'sk-contract-0123456789abcd' }, expect: 200 });
    await call('POST', keyT, { path: prov('openai', '/key'), token, json: { key: 'sk-contract-0123456789abcd' }, expect: 409 });
    await call('POST', keyT, { path: prov('acme', '/key'), token, json: { key: 'sk-contract-0123456789abcd' }, expect: 404 });
    await badBodies(call, 'POST', keyT, { path: prov('openai', '/key'), token }, { key: 'pk-short' });
    await denied('POST', keyT, prov('openai', '/key'), { key: 'sk-contract-0123456789abcd' });
    await call('DELETE', keyT, { path: prov('openai', '/key'), token, expect: 204 });
    await call('DELETE', keyT, { path: prov('openai', '/key'), token, expect: 404 });
    await denied('DELETE', keyT, prov('openai', '/key'));
    const discT = '/v1/providers/{provider_id}/models';
    await call('GET', discT, { path: prov('anthropic', '/models'), token, expect: 200 });
    await call('GET', discT, { path: prov('acme', '/models'), token, expect: 404 });
    await denied('GET', discT, prov('anthropic', '/models'));
    const acctsT = '/v1/providers/{provider_id}/accounts';
    const made = (await call('POST', acctsT, { path: prov('deepseek', '/accounts'), token, json: { key: 'sk-contract-deep-0123456789', label: 'batch' }, expect: 201 })).json;
    await call('POST', acctsT, { path: prov('deepseek', '/accounts'), token, json: { key: 'sk-contract-deep-0123456789' }, expect: 409 });
    await call('POST', acctsT, { path: prov('deepseek', '/accounts'), token, json: { key: 'sk-revoked-0123456789abcd' }, expect: 200 });
    await call('POST', acctsT, { path: prov('acme', '/accounts'), token, json: { key: 'sk-0123456789abcdefghij' }, expect: 404 });
    await badBodies(call, 'POST', acctsT, { path: prov('deepseek', '/accounts'), token }, { key: 5 });
    await denied('POST', acctsT, prov('deepseek', '/accounts'), { key: 'sk-0123456789abcdefghij' });
    await call('GET', '/v1/providers/accounts', { token, expect: 200 });
    await denied('GET', '/v1/providers/accounts', '/v1/providers/accounts');
    const acctT = '/v1/providers/{provider_id}/accounts/{account_id}';
    const acct = prov('deepseek', `/accounts/${encodeURIComponent(made.account_id)}`);
    await call('PATCH', acctT, { path: acct, token, json: { enabled: false, priority: 2 }, expect: 200 });
    await call('PATCH', acctT, { path: prov('deepseek', '/accounts/acct_none'), token, json: { enabled: true }, expect: 404 });
    await badBodies(call, 'PATCH', acctT, { path: acct, token }, { priority: -1 });
    await denied('PATCH', acctT, acct, { enabled: true });
    await denied('DELETE', acctT, acct);
    await call('DELETE', acctT, { path: acct, token, expect: 204 });
    await call('DELETE', acctT, { path: acct, token, expect: 404 });
    const startT = '/v1/providers/{provider_id}/oauth/start';
    const completeT = '/v1/providers/{provider_id}/oauth/complete';
    const started = (await call('POST', startT, { path: prov('google', '/oauth/start'), token, expect: 200 })).json;
    await call('POST', startT, { path: prov('acme', '/oauth/start'), token, expect: 404 });
    await denied('POST', startT, prov('google', '/oauth/start'));
    await call('POST', completeT, { path: prov('google', '/oauth/complete'), token, json: { code: 'c', state: 'forged' }, expect: 400 });
    await call('POST', completeT, { path: prov('acme', '/oauth/complete'), token, json: { code: 'c', state: started.state }, expect: 404 });
    await badBodies(call, 'POST', completeT, { path: prov('google', '/oauth/complete'), token }, { code: '', state: started.state });
    await denied('POST', completeT, prov('google', '/oauth/complete'), { code: 'c', state: started.state });
    await call('POST', completeT, { path: prov('google', '/oauth/complete'), token, json: { code: `grant#${started.state}`, state: started.state }, expect: 201 });
    const regT = '/v1/registry/models/{model_id}';
    const entry = { provider: 'google', status: 'active', version: '1' };
    await call('PUT', regT, { path: `/v1/registry/models/${encodeURIComponent('gemini-flash-lite')}`, token, json: entry, expect: 200 });
    await badBodies(call, 'PUT', regT, { path: '/v1/registry/models/x', token }, { provider: 'acme', status: 'active', version: '1' });
    await denied('PUT', regT, '/v1/registry/models/x', entry);
    const routeT = '/v1/routing/providers/{provider_id}';
    await call('POST', routeT, { path: '/v1/routing/providers/anthropic', token, json: { enabled: false }, expect: 200 });
    await call('POST', routeT, { path: '/v1/routing/providers/acme', token, json: { enabled: false }, expect: 404 });
    await badBodies(call, 'POST', routeT, { path: '/v1/routing/providers/anthropic', token }, { enabled: 'no' });
    await denied('POST', routeT, '/v1/routing/providers/anthropic', { enabled: true });
    await call('GET', '/_dev/models', { expect: 200 });
    await call('POST', '/_dev/models', { json: { failing_discovery: ['google'] }, expect: 200 });
    await badBodies(call, 'POST', '/_dev/models', {}, { failing_discovery: ['acme'] });
    await call('POST', '/_dev/models', { json: { failing_discovery: [] }, expect: 200 });
    const agent = (id, rest = '') => `/v1/agents/${encodeURIComponent(id)}${rest}`;
    const projects = (await call('GET', '/v1/projects', { token, expect: 200 })).json.projects;
    await call('GET', '/v1/projects', { path: '/v1/projects?kind=ops', token, expect: 200 });
    await call('GET', '/v1/projects', { expect: 401 });
    await call('GET', '/v1/projects', { token, workspace: 'ws_not_mine', expect: 403 });
    const integrations = '/v1/projects/{key}/integrations';
    const projectPath = (key) => `/v1/projects/${encodeURIComponent(key)}/integrations`;
    for (const p of projects) await call('GET', integrations, { path: projectPath(p.key), token, expect: 200 });
    await call('GET', integrations, { path: projectPath('no such/project'), token, expect: 404 });
    await call('GET', integrations, { path: projectPath(projects[0].key), expect: 401 });
    await call('GET', integrations, { path: projectPath(projects[0].key), token, workspace: 'ws_not_mine', expect: 403 });

    // Projects, epics, products and capabilities: create, change, file, delete.
    const pj = (...segments) => `/v1/${['projects', ...segments].map(encodeURIComponent).join('/')}`;
    const newProject = { slug: 'contract-track', name: 'Contract track', kind: 'product', source_type: 'GIT', git_ref: null, channel: 'contract' };
    await call('POST', '/v1/projects', { token, json: newProject, expect: 201 });
    await call('POST', '/v1/projects', { token, json: newProject, expect: 409 });
    await badBodies(call, 'POST', '/v1/projects', { token }, { ...newProject, slug: 'a' });
    await denied('POST', '/v1/projects', '/v1/projects', newProject);
    const projectT = '/v1/projects/{key}';
    await call('PATCH', projectT, { path: pj('contract-track'), token, json: { name: 'Contract track 2', channel: 'moved' }, expect: 200 });
    await call('PATCH', projectT, { path: pj('no such/track'), token, json: { name: 'x' }, expect: 404 });
    await badBodies(call, 'PATCH', projectT, { path: pj('contract-track'), token }, { name: '  ' });
    await denied('PATCH', projectT, pj('contract-track'), { name: 'x' });
    const productsT = '/v1/projects/{key}/products';
    await call('POST', productsT, { path: pj('contract-track', 'products'), token, json: { slug: 'portal', name: 'Portal' }, expect: 201 });
    await call('POST', productsT, { path: pj('contract-track', 'products'), token, json: { slug: 'portal', name: 'Portal' }, expect: 409 });
    await call('POST', productsT, { path: pj('nowhere', 'products'), token, json: { slug: 'portal', name: 'Portal' }, expect: 404 });
    await badBodies(call, 'POST', productsT, { path: pj('contract-track', 'products'), token }, { slug: 'Portal!', name: 'Portal' });
    await denied('POST', productsT, pj('contract-track', 'products'), { slug: 'portal', name: 'Portal' });
    const productT = '/v1/projects/{key}/products/{id}';
    await call('PATCH', productT, { path: pj('contract-track', 'products', 'portal'), token, json: { state: 'in-flight' }, expect: 200 });
    await call('PATCH', productT, { path: pj('contract-track', 'products', 'none'), token, json: { name: 'x' }, expect: 404 });
    await badBodies(call, 'PATCH', productT, { path: pj('contract-track', 'products', 'portal'), token }, { state: 'shipped' });
    await denied('PATCH', productT, pj('contract-track', 'products', 'portal'), { name: 'x' });
    const capabilitiesT = '/v1/projects/{key}/products/{id}/capabilities';
    const capPath = pj('contract-track', 'products', 'portal', 'capabilities');
    await call('POST', capabilitiesT, { path: capPath, token, json: { slug: 'login', name: 'Login', maturity: 'active' }, expect: 201 });
    await call('POST', capabilitiesT, { path: capPath, token, json: { slug: 'login', name: 'Login' }, expect: 409 });
    await call('POST', capabilitiesT, { path: pj('contract-track', 'products', 'none', 'capabilities'), token, json: { slug: 'other', name: 'Other' }, expect: 404 });
    await badBodies(call, 'POST', capabilitiesT, { path: capPath, token }, { slug: 'other', name: 'Other', maturity: 'in-flight' });
    await denied('POST', capabilitiesT, capPath, { slug: 'other', name: 'Other' });
    const epicsT = '/v1/projects/{key}/epics';
    const newEpic = { slug: 'checkout', title: 'Checkout', sub_area: null, lifecycle: 'proposed', completion_pct: 0 };
    await call('POST', epicsT, { path: pj('contract-track', 'epics'), token, json: newEpic, expect: 201 });
    await call('POST', epicsT, { path: pj('contract-track', 'epics'), token, json: newEpic, expect: 409 });
    await call('POST', epicsT, { path: pj('nowhere', 'epics'), token, json: newEpic, expect: 404 });
    await badBodies(call, 'POST', epicsT, { path: pj('contract-track', 'epics'), token }, { ...newEpic, completion_pct: 300 });
    await denied('POST', epicsT, pj('contract-track', 'epics'), newEpic);
    const epicT = '/v1/projects/{key}/epics/{id}';
    await call('PATCH', epicT, { path: pj('contract-track', 'epics', 'checkout'), token, json: { status: 'in-flight' }, expect: 200 });
    await call('PATCH', epicT, { path: pj('contract-track', 'epics', 'none'), token, json: { title: 'x' }, expect: 404 });
    await badBodies(call, 'PATCH', epicT, { path: pj('contract-track', 'epics', 'checkout'), token }, {});
    await denied('PATCH', epicT, pj('contract-track', 'epics', 'checkout'), { title: 'x' });
    const fileT = '/v1/projects/{key}/epics/{id}/capability';
    await call('PUT', fileT, { path: pj('contract-track', 'epics', 'checkout', 'capability'), token, json: { capability_id: 'login' }, expect: 200 });
    await call('PUT', fileT, { path: pj('contract-track', 'epics', 'checkout', 'capability'), token, json: { capability_id: '' }, expect: 200 });
    await call('PUT', fileT, { path: pj('contract-track', 'epics', 'none', 'capability'), token, json: { capability_id: '' }, expect: 404 });
    await badBodies(call, 'PUT', fileT, { path: pj('contract-track', 'epics', 'checkout', 'capability'), token }, { capability_id: 'nowhere' });
    await denied('PUT', fileT, pj('contract-track', 'epics', 'checkout', 'capability'), { capability_id: '' });
    await call('GET', '/v1/projects', { token, expect: 200 });
    await denied('DELETE', epicT, pj('contract-track', 'epics', 'checkout'));
    await call('DELETE', epicT, { path: pj('contract-track', 'epics', 'checkout'), token, expect: 204 });
    await call('DELETE', epicT, { path: pj('contract-track', 'epics', 'checkout'), token, expect: 404 });
    await denied('DELETE', productT, pj('contract-track', 'products', 'portal'));
    await call('DELETE', productT, { path: pj('contract-track', 'products', 'portal'), token, expect: 204 });
    await call('DELETE', productT, { path: pj('contract-track', 'products', 'portal'), token, expect: 404 });
    await denied('DELETE', projectT, pj('contract-track'));
    await call('DELETE', projectT, { path: pj('contract-track'), token, expect: 204 });
    await call('DELETE', projectT, { path: pj('contract-track'), token, expect: 404 });

    // Integrations and the repository working set.
    const intT = (rest) => `/v1/projects/{key}/integrations/{name}${rest}`;
    const intPath = (key, name, rest = '') => `${pj(key, 'integrations', name)}${rest}`;
    const goodSecret = { secret: 'glpat-contract-0123456789', config: { writeBranchPrefix: 'bots/' } };
    await call('POST', intT('/connect'), { path: intPath('docs-site', 'GitLab', '/connect'), token, json: { secret: 'short' }, expect: 200 });
    await call('POST', intT('/connect'), { path: intPath('docs-site', 'GitLab', '/connect'), token, json: goodSecret, expect: 200 });
    await call('POST', intT('/connect'), { path: intPath('docs-site', 'GitLab', '/connect'), token, json: goodSecret, expect: 409 });
    await call('POST', intT('/connect'), { path: intPath('docs-site', 'Trello', '/connect'), token, json: goodSecret, expect: 404 });
    await badBodies(call, 'POST', intT('/connect'), { path: intPath('docs-site', 'Jira', '/connect'), token }, { secret: 'jira-token-1234' });
    await denied('POST', intT('/connect'), intPath('docs-site', 'GitHub', '/connect'), goodSecret);
    await call('POST', intT('/credentials'), { path: intPath('docs-site', 'GitLab', '/credentials'), token, json: { secret: 'invalid-0123' }, expect: 200 });
    await call('POST', intT('/credentials'), { path: intPath('docs-site', 'GitHub', '/credentials'), token, json: goodSecret, expect: 404 });
    await badBodies(call, 'POST', intT('/credentials'), { path: intPath('docs-site', 'GitLab', '/credentials'), token }, { config: {} });
    await denied('POST', intT('/credentials'), intPath('docs-site', 'GitLab', '/credentials'), goodSecret);
    await call('POST', intT('/validate'), { path: intPath('docs-site', 'GitLab', '/validate'), token, expect: 200 });
    await call('POST', intT('/validate'), { path: intPath('docs-site', 'GitHub', '/validate'), token, expect: 404 });
    await denied('POST', intT('/validate'), intPath('docs-site', 'GitLab', '/validate'));
    await call('GET', intT('/repo-candidates'), { path: intPath('chain-indexer', 'GitLab', '/repo-candidates'), token, expect: 200 });
    await call('GET', intT('/repo-candidates'), { path: intPath('docs-site', 'GitLab', '/repo-candidates'), token, expect: 409 });
    await call('GET', intT('/repo-candidates'), { path: intPath('docs-site', 'Jira', '/repo-candidates'), token, expect: 404 });
    await denied('GET', intT('/repo-candidates'), intPath('chain-indexer', 'GitLab', '/repo-candidates'));
    await denied('DELETE', intT(''), intPath('docs-site', 'GitLab'));
    await call('DELETE', intT(''), { path: intPath('docs-site', 'GitLab'), token, expect: 200 });
    await call('DELETE', intT(''), { path: intPath('docs-site', 'GitLab'), token, expect: 404 });
    const reposT = '/v1/projects/{key}/repos';
    const repoSet = { repos: [{ name: 'indexer', path: 'chain/indexer', role: 'primary', git_ref: '' }] };
    await call('GET', reposT, { path: pj('chain-indexer', 'repos'), token, expect: 200 });
    await call('GET', reposT, { path: pj('nowhere', 'repos'), token, expect: 404 });
    await denied('GET', reposT, pj('chain-indexer', 'repos'));
    await call('PUT', reposT, { path: pj('chain-indexer', 'repos'), token, json: repoSet, expect: 200 });
    await call('PUT', reposT, { path: pj('nowhere', 'repos'), token, json: repoSet, expect: 404 });
    await badBodies(call, 'PUT', reposT, { path: pj('chain-indexer', 'repos'), token }, { repos: [{ name: 'a', path: '../a', role: 'primary', git_ref: '' }] });
    await denied('PUT', reposT, pj('chain-indexer', 'repos'), repoSet);
    const agents = (await call('GET', '/v1/agents', { token, expect: 200 })).json.agents;
    await call('GET', '/v1/agents', { expect: 401 });
    await call('GET', '/v1/agents', { token, workspace: 'ws_not_mine', expect: 403 });
    await call('GET', '/v1/agents/reviews', { path: '/v1/agents/reviews?limit=40', token, expect: 200 });
    await call('GET', '/v1/agents/reviews', { path: '/v1/agents/reviews?limit=0', token, expect: 422 });
    await call('GET', '/v1/agents/reviews', { expect: 401 });
    await call('GET', '/v1/agents/reviews', { token, workspace: 'ws_not_mine', expect: 403 });
    for (const [template, rest] of [['/v1/agents/{id}', ''], ['/v1/agents/{id}/versions', '/versions'], ['/v1/agents/{id}/access', '/access']]) {
      for (const a of agents) await call('GET', template, { path: agent(a.id, rest), token, expect: 200 });
      await call('GET', template, { path: agent('no such agent', rest), token, expect: 404 });
      await call('GET', template, { path: agent(agents[0].id, rest), expect: 401 });
      await call('GET', template, { path: agent(agents[0].id, rest), token, workspace: 'ws_not_mine', expect: 403 });
    }
    const grant = '/v1/agents/{id}/grant';
    for (const p of projects) {
      await call('GET', grant, { path: agent(agents[0].id, `/grant?project=${encodeURIComponent(p.key)}`), token, expect: 200 });
    }
    await call('GET', grant, { path: agent(agents[0].id, '/grant?project=none'), token, expect: 404 });
    await call('GET', grant, { path: agent('no such agent', `/grant?project=${projects[0].key}`), token, expect: 404 });
    await call('GET', grant, { path: agent(agents[0].id, '/grant'), token, expect: 422 });
    await call('GET', grant, { path: agent(agents[0].id, '/grant?project=x'), expect: 401 });
    await call('GET', grant, { path: agent(agents[0].id, '/grant?project=x'), token, workspace: 'ws_not_mine', expect: 403 });
    const setAccess = '/v1/agents/{id}/access';
    const wired = projects.find((p) => p.key === 'halcyr-core') ?? projects[0];
    await call('PUT', setAccess, { path: agent(agents[0].id, '/access'), token, json: { project: wired.key, mode: 'write' }, expect: 200 });
    await call('PUT', setAccess, { path: agent(agents[0].id, '/access'), token, json: { project: wired.key, resource: 'GitHub', mode: 'read' }, expect: 200 });
    await call('PUT', setAccess, { path: agent('no such agent', '/access'), token, json: { project: wired.key, mode: 'read' }, expect: 404 });
    await call('PUT', setAccess, { path: agent(agents[0].id, '/access'), json: { project: wired.key, mode: 'read' }, expect: 401 });
    await call('PUT', setAccess, { path: agent(agents[0].id, '/access'), token, workspace: 'ws_not_mine', json: { project: wired.key, mode: 'read' }, expect: 403 });
    await badBodies(call, 'PUT', setAccess, { path: agent(agents[0].id, '/access'), token }, { project: wired.key, mode: 'admin' });

    // Knowledge vaults, the atlas and training rounds.
    await call('GET', '/v1/agents/atlas', { token, expect: 200 });
    await call('GET', '/v1/agents/atlas', { expect: 401 });
    await call('GET', '/v1/agents/atlas', { token, workspace: 'ws_not_mine', expect: 403 });
    const vaultT = '/v1/agents/{id}/knowledge-graph';
    for (const id of ['architecture-lead', 'release-warden', 'qa-backend']) {
      await call('GET', vaultT, { path: agent(id, '/knowledge-graph'), token, expect: 200 });
    }
    await call('GET', vaultT, { path: agent('nobody', '/knowledge-graph'), token, expect: 404 });
    await call('GET', vaultT, { path: agent('qa-backend', '/knowledge-graph'), expect: 401 });
    await call('GET', vaultT, { path: agent('qa-backend', '/knowledge-graph'), token, workspace: 'ws_not_mine', expect: 403 });
    const roundsT = '/v1/agents/{id}/training-rounds';
    const rounds = agent('architecture-lead', '/training-rounds');
    const proposal = { guidance: 'Prefer additive changes.' };
    const roundKey = key();
    await call('POST', roundsT, { path: rounds, token, headers: roundKey, json: proposal, expect: 201 });
    await call('POST', roundsT, { path: rounds, token, headers: roundKey, json: proposal, expect: 200 });
    await call('POST', roundsT, { path: rounds, token, headers: roundKey, json: { guidance: 'another' }, expect: 422 });
    await call('POST', roundsT, { path: rounds, token, json: proposal, expect: 400 });
    await call('POST', roundsT, { path: rounds, headers: key(), json: proposal, expect: 401 });
    await call('POST', roundsT, { path: rounds, token, workspace: 'ws_not_mine', headers: key(), json: proposal, expect: 403 });
    await call('POST', roundsT, { path: agent('nobody', '/training-rounds'), token, headers: key(), json: proposal, expect: 404 });
    await badBodies(call, 'POST', roundsT, { path: rounds, token, headers: key() }, { guidance: 7 });
    await call('GET', roundsT, { path: rounds, token, expect: 200 });
    await call('GET', roundsT, { path: agent('nobody', '/training-rounds'), token, expect: 404 });
    await call('GET', roundsT, { path: rounds, expect: 401 });
    await call('GET', roundsT, { path: rounds, token, workspace: 'ws_not_mine', expect: 403 });

    // Machines: pairing, the simulated host agent, presence and revocation.
    {
      const pairT = '/v1/host-agents/pair';
      const pairing = await call('POST', pairT, { token, json: { display_name: 'Contract Mac' }, expect: 201 });
      await call('POST', pairT, { json: { display_name: 'x' }, expect: 401 });
      await call('POST', pairT, { token, workspace: 'ws_not_mine', json: { display_name: 'x' }, expect: 403 });
      await badBodies(call, 'POST', pairT, { token }, { display_name: '  ' });
      await call('GET', '/v1/host-agents', { token, expect: 200 });
      await call('GET', '/v1/host-agents', { expect: 401 });
      await call('GET', '/v1/host-agents', { token, workspace: 'ws_not_mine', expect: 403 });

      const redeemT = '/_dev/host-agents/redeem';
      const paired = await call('POST', redeemT, { json: { pairing_code: pairing.json.pairing_code }, expect: 200 });
      await call('POST', redeemT, { json: { pairing_code: pairing.json.pairing_code }, expect: 404 });
      await badBodies(call, 'POST', redeemT, {}, { pairing_code: 7 });
      const late = await call('POST', pairT, { token, json: { display_name: 'Late Mac' }, expect: 201 });
      await call('POST', '/_dev/clock', { json: { advance_ms: 11 * 60 * 1000 }, expect: 200 });
      await call('POST', redeemT, { json: { pairing_code: late.json.pairing_code }, expect: 410 });
      await call('POST', '/_dev/clock', { json: { reset: true }, expect: 200 });
      await call('GET', '/v1/host-agents', { token, expect: 200 });

      const presenceT = '/_dev/host-agents/{id}/presence';
      const presence = (id) => `/_dev/host-agents/${encodeURIComponent(id)}/presence`;
      await call('POST', presenceT, { path: presence(paired.json.host_agent_id), json: { presence: 'offline' }, expect: 200 });
      await call('POST', presenceT, { path: presence(late.json.host_agent_id), json: { presence: 'online' }, expect: 404 });
      await badBodies(call, 'POST', presenceT, { path: presence(paired.json.host_agent_id) }, { presence: 'away' });

      const revokeT = '/v1/host-agents/{id}';
      const machine = (id, query = '') => `/v1/host-agents/${encodeURIComponent(id)}${query}`;
      await call('DELETE', revokeT, { path: machine(paired.json.host_agent_id), expect: 401 });
      await call('DELETE', revokeT, { path: machine(paired.json.host_agent_id), token, workspace: 'ws_not_mine', expect: 403 });
      await call('DELETE', revokeT, { path: machine('ha_nobody'), token, expect: 404 });
      await call('DELETE', revokeT, { path: machine(paired.json.host_agent_id, `?reason=${'x'.repeat(501)}`), token, expect: 422 });
      await call('DELETE', revokeT, { path: machine(paired.json.host_agent_id, '?reason=retired'), token, expect: 204 });
      await call('DELETE', revokeT, { path: machine(late.json.host_agent_id), token, expect: 204 });
      await call('GET', '/v1/host-agents', { token, expect: 200 });
    }

    // Work sessions: the record and its worktree, files, uploads, events, the terminal channels
    // answered as plain HTTP (their WebSocket side is checked by the integration tests) and the control.
    {
      const W = { token, workspace: 'ws_demo' };
      const ws = (slug, rest = '') => `/v1/work-sessions/${encodeURIComponent(slug)}${rest}`;
      const listT = '/v1/work-sessions';
      await call('GET', listT, { ...W, expect: 200 });
      await call('GET', listT, { expect: 401 });
      await call('GET', listT, { token, workspace: 'ws_not_mine', expect: 403 });
      await call('POST', listT, { ...W, json: { slug: 'contract', project: 'KES', epic: 'epic-1', model: 'opus' }, expect: 201 });
      await call('POST', listT, { ...W, json: { slug: 'contract-gone' }, expect: 201 });
      await call('POST', listT, { ...W, json: { slug: 'contract' }, expect: 409 });
      await call('POST', listT, { json: { slug: 'x' }, expect: 401 });
      await call('POST', listT, { token, workspace: 'ws_not_mine', json: { slug: 'x' }, expect: 403 });
      await badBodies(call, 'POST', listT, W, { slug: 'Not A Slug' });

      const oneT = '/v1/work-sessions/{slug}';
      await call('GET', oneT, { path: ws('contract'), ...W, expect: 200 });
      await call('GET', oneT, { path: ws('contract'), expect: 401 });
      await call('GET', oneT, { path: ws('contract'), token, workspace: 'ws_not_mine', expect: 403 });
      await call('GET', oneT, { path: ws('no-such'), ...W, expect: 404 });
      const reopenT = '/v1/work-sessions/{slug}/reopen';
      await call('POST', reopenT, { path: ws('contract', '/reopen'), ...W, expect: 200 });
      await call('POST', reopenT, { path: ws('contract', '/reopen'), expect: 401 });
      await call('POST', reopenT, { path: ws('contract', '/reopen'), token, workspace: 'ws_not_mine', expect: 403 });
      await call('POST', reopenT, { path: ws('no-such', '/reopen'), ...W, expect: 404 });
      for (const [rest, good, bad] of [['/model', { model: 'openai/gpt-5.5' }, { model: 7 }],
        ['/reasoning-effort', { reasoning_effort: 'think' }, { reasoning_effort: 'max' }]]) {
        const t = `/v1/work-sessions/{slug}${rest}`;
        await call('POST', t, { path: ws('contract', rest), ...W, json: good, expect: 200 });
        await call('POST', t, { path: ws('contract', rest), json: good, expect: 401 });
        await call('POST', t, { path: ws('contract', rest), token, workspace: 'ws_not_mine', json: good, expect: 403 });
        await call('POST', t, { path: ws('no-such', rest), ...W, json: good, expect: 404 });
        await badBodies(call, 'POST', t, { path: ws('contract', rest), ...W }, bad);
      }

      const filesT = '/v1/work-sessions/{slug}/files';
      await call('GET', filesT, { path: ws('contract', '/files'), ...W, expect: 200 });
      await call('GET', filesT, { path: ws('contract', '/files?path=src&limit=1'), ...W, expect: 200 });
      await call('GET', filesT, { path: ws('contract', '/files'), expect: 401 });
      await call('GET', filesT, { path: ws('contract', '/files'), token, workspace: 'ws_not_mine', expect: 403 });
      await call('GET', filesT, { path: ws('contract', '/files?path=missing'), ...W, expect: 404 });
      await call('GET', filesT, { path: ws('contract', '/files?path=..'), ...W, expect: 422 });
      const upload = { files: [{ name: 'note.txt', mime: 'text/plain', data_b64: Buffer.from('hello').toString('base64') }] };
      await call('POST', filesT, { path: ws('contract', '/files'), ...W, json: upload, expect: 200 });
      await call('GET', filesT, { path: ws('contract', '/files?changed=1'), ...W, expect: 200 });
      await call('POST', filesT, { path: ws('contract', '/files'), json: upload, expect: 401 });
      await call('POST', filesT, { path: ws('contract', '/files'), token, workspace: 'ws_not_mine', json: upload, expect: 403 });
      await call('POST', filesT, { path: ws('no-such', '/files'), ...W, json: upload, expect: 404 });
      await call('POST', filesT, { path: ws('contract', '/files'), ...W, raw: '{"broken": ', expect: 400 });
      await call('POST', filesT, { path: ws('contract', '/files'), ...W, raw: '{}', contentType: 'text/plain', expect: 415 });
      await call('POST', filesT, { path: ws('contract', '/files'), ...W, json: { files: [{ name: 'x', data_b64: '%%%' }] }, expect: 422 });
      const huge = { files: [{ name: 'big.bin', data_b64: Buffer.alloc(17 * 1024 * 1024).toString('base64') }] };
      await call('POST', filesT, { path: ws('contract', '/files'), ...W, json: huge, expect: 413 });

      const contentT = '/v1/work-sessions/{slug}/files/content';
      await call('GET', contentT, { path: ws('contract', '/files/content?path=README.md'), ...W, expect: 200 });
      await call('GET', contentT, { path: ws('contract', '/files/content?path=README.md'), expect: 401 });
      await call('GET', contentT, { path: ws('contract', '/files/content?path=README.md'), token, workspace: 'ws_not_mine', expect: 403 });
      await call('GET', contentT, { path: ws('contract', '/files/content?path=missing.md'), ...W, expect: 404 });
      await call('GET', contentT, { path: ws('contract', '/files/content?path=%2Fetc%2Fpasswd'), ...W, expect: 422 });

      const eventsT = '/v1/work-sessions/{slug}/events';
      await call('GET', eventsT, { path: ws('seeded-history', '/events?after_seq=14900&limit=50'), ...W, expect: 200 });
      await call('GET', eventsT, { path: ws('seeded-history', '/events'), expect: 401 });
      await call('GET', eventsT, { path: ws('seeded-history', '/events'), token, workspace: 'ws_not_mine', expect: 403 });
      await call('GET', eventsT, { path: ws('no-such', '/events'), ...W, expect: 404 });
      await call('GET', eventsT, { path: ws('seeded-history', '/events?limit=0'), ...W, expect: 422 });

      for (const t of ['/v1/terminal/agent', '/v1/terminal/attach']) {
        const at = `${t}?session=contract&workspace=ws_demo`;
        await call('GET', t, { path: at, ...W, expect: 426 });
        await call('GET', t, { path: at, expect: 401 });
        await call('GET', t, { path: at, token, workspace: 'ws_not_mine', expect: 403 });
      }

      // Tracker, artifacts, timeline, search, branches, graph, dispatch and the close.
      const trackerT = '/v1/work-sessions/{slug}/tracker';
      await call('GET', trackerT, { path: ws('contract', '/tracker'), ...W, expect: 404 });
      const notesT = '/v1/work-sessions/{slug}/tracker/notes';
      await call('POST', notesT, { path: ws('contract', '/tracker/notes'), ...W, json: { note: 'login works twice' }, expect: 201 });
      await call('POST', notesT, { path: ws('contract', '/tracker/notes'), json: { note: 'x' }, expect: 401 });
      await call('POST', notesT, { path: ws('contract', '/tracker/notes'), token, workspace: 'ws_not_mine', json: { note: 'x' }, expect: 403 });
      await call('POST', notesT, { path: ws('no-such', '/tracker/notes'), ...W, json: { note: 'x' }, expect: 404 });
      await badBodies(call, 'POST', notesT, { path: ws('contract', '/tracker/notes'), ...W }, { note: '  ' });
      await call('GET', trackerT, { path: ws('contract', '/tracker'), ...W, expect: 200 });
      await call('GET', trackerT, { path: ws('contract', '/tracker'), expect: 401 });
      await call('GET', trackerT, { path: ws('contract', '/tracker'), token, workspace: 'ws_not_mine', expect: 403 });
      for (const [rest, extra] of [['/artifacts', ''], ['/branches', ''], ['/graph', ''], ['/timeline', '?limit=5'], ['/search', '?query=README&mode=exact']]) {
        const t = `/v1/work-sessions/{slug}${rest}`;
        await call('GET', t, { path: ws('seeded-history', rest + extra), ...W, expect: 200 });
        await call('GET', t, { path: ws('seeded-history', rest + extra), expect: 401 });
        await call('GET', t, { path: ws('seeded-history', rest + extra), token, workspace: 'ws_not_mine', expect: 403 });
        await call('GET', t, { path: ws('no-such', rest + extra), ...W, expect: 404 });
      }
      const timelineT = '/v1/work-sessions/{slug}/timeline';
      await call('GET', timelineT, { path: ws('seeded-history', '/timeline?before_seq=100'), ...W, expect: 200 });
      await call('GET', timelineT, { path: ws('seeded-history', '/timeline?before_seq=x'), ...W, expect: 422 });
      const searchT = '/v1/work-sessions/{slug}/search';
      await call('GET', searchT, { path: ws('seeded-history', '/search?query=greeting%20module&mode=semantic&limit=5'), ...W, expect: 200 });
      await call('GET', searchT, { path: ws('seeded-history', '/search?query=x&mode=fuzzy'), ...W, expect: 422 });
      const dispatchT = '/v1/work-sessions/{slug}/dispatch';
      await call('POST', dispatchT, { path: ws('contract', '/dispatch'), ...W, json: { task: 'write the tests' }, expect: 201 });
      await call('POST', dispatchT, { path: ws('contract', '/dispatch'), json: { task: 'x' }, expect: 401 });
      await call('POST', dispatchT, { path: ws('contract', '/dispatch'), token, workspace: 'ws_not_mine', json: { task: 'x' }, expect: 403 });
      await call('POST', dispatchT, { path: ws('no-such', '/dispatch'), ...W, json: { task: 'x' }, expect: 404 });
      await badBodies(call, 'POST', dispatchT, { path: ws('contract', '/dispatch'), ...W }, { task: 7 });
      await call('GET', '/v1/work-sessions/{slug}/graph', { path: ws('contract', '/graph'), ...W, expect: 200 });
      const closeT = '/v1/work-sessions/{slug}/close';
      const cancelT = '/v1/work-sessions/{slug}/close/cancel';
      await call('POST', cancelT, { path: ws('contract-gone', '/close/cancel'), ...W, expect: 409 });
      await call('POST', closeT, { path: ws('contract-gone', '/close'), ...W, expect: 200 });
      await call('POST', cancelT, { path: ws('contract-gone', '/close/cancel'), ...W, expect: 200 });
      for (const t of [closeT, cancelT]) {
        const rest = t.slice('/v1/work-sessions/{slug}'.length);
        await call('POST', t, { path: ws('contract-gone', rest), expect: 401 });
        await call('POST', t, { path: ws('contract-gone', rest), token, workspace: 'ws_not_mine', expect: 403 });
        await call('POST', t, { path: ws('no-such', rest), ...W, expect: 404 });
      }
      await call('POST', '/_dev/work-sessions/{slug}/control', { path: '/_dev/work-sessions/contract-gone/control', json: { workspace: 'ws_demo', action: 'fail-close', step: 'publishing' }, expect: 200 });

      const controlT = '/_dev/work-sessions/{slug}/control';
      for (const action of ['quiet', 'speak', 'refuse', 'accept', 'drop', 'end-shell']) {
        await call('POST', controlT, { path: '/_dev/work-sessions/contract/control', json: { workspace: 'ws_demo', action }, expect: 200 });
      }
      await call('POST', controlT, { path: '/_dev/work-sessions/contract/control', json: { workspace: 'ws_demo', action: 'raw', line: 'x' }, expect: 200 });
      await call('POST', controlT, { path: '/_dev/work-sessions/no-such/control', json: { workspace: 'ws_demo', action: 'quiet' }, expect: 404 });
      await badBodies(call, 'POST', controlT, { path: '/_dev/work-sessions/contract/control' }, { workspace: 'ws_demo', action: 'explode' });

      const dropT = '/v1/work-sessions/{slug}';
      await call('DELETE', dropT, { path: ws('contract', '?removeWorktree=true'), ...W, expect: 409 });
      await call('DELETE', dropT, { path: ws('contract', '?removeWorktree=true&force=true'), expect: 401 });
      await call('DELETE', dropT, { path: ws('contract', '?removeWorktree=true&force=true'), token, workspace: 'ws_not_mine', expect: 403 });
      await call('DELETE', dropT, { path: ws('contract', '?removeWorktree=true&force=true'), ...W, expect: 204 });
      await call('DELETE', dropT, { path: ws('contract-gone'), ...W, expect: 204 });
      await call('DELETE', dropT, { path: ws('contract'), ...W, expect: 404 });
    }

    // Workspaces: create, rename, members, photo, invites and their links.
    {
      const ws = (...parts) => '/' + ['v1', 'workspaces', ...parts].map(encodeURIComponent).join('/');
      const made = await call('POST', '/v1/workspaces', { token, json: { name: 'Contract WS' }, expect: 201 });
      const id = made.json.workspace_id;
      await call('POST', '/v1/workspaces', { json: { name: 'x' }, expect: 401 });
      await call('POST', '/v1/workspaces', { token, raw: '{}', contentType: 'text/plain', expect: 415 });
      await call('POST', '/v1/workspaces', { token, json: { name: ' ' }, expect: 422 });
      await call('PATCH', '/v1/workspaces/{id}', { path: ws(id), token, json: { name: 'Contract WS 2' }, expect: 200 });
      await call('PATCH', '/v1/workspaces/{id}', { path: ws(id), json: { name: 'x' }, expect: 401 });
      await call('PATCH', '/v1/workspaces/{id}', { path: ws('ws_demo'), token, json: { name: 'x' }, expect: 403 });
      await call('PATCH', '/v1/workspaces/{id}', { path: ws(id), token: other.access_token, json: { name: 'x' }, expect: 404 });
      await call('PATCH', '/v1/workspaces/{id}', { path: ws(id), token, raw: '{}', contentType: 'text/plain', expect: 415 });
      await call('PATCH', '/v1/workspaces/{id}', { path: ws(id), token, json: { name: 7 }, expect: 422 });

      await call('GET', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token, expect: 200 });
      await call('GET', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), expect: 401 });
      await call('GET', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token: other.access_token, expect: 404 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token, json: { email: 'other@example.com', role: 'admin' }, expect: 200 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token, json: { email: 'nobody@example.com' }, expect: 200 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token, json: { sub: user.sub, role: 'admin' }, expect: 409 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), json: { sub: user.sub }, expect: 401 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws('ws_demo', 'members'), token, json: { sub: other.sub }, expect: 403 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws('ws_nope', 'members'), token, json: { sub: other.sub }, expect: 404 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token, raw: '{}', contentType: 'text/plain', expect: 415 });
      await call('POST', '/v1/workspaces/{id}/members', { path: ws(id, 'members'), token, json: { sub: other.sub, role: 'root' }, expect: 422 });
      const member = (sub) => ws(id, 'members', sub);
      await call('DELETE', '/v1/workspaces/{id}/members/{sub}', { path: member(user.sub), token, expect: 409 });
      await call('DELETE', '/v1/workspaces/{id}/members/{sub}', { path: member(other.sub), expect: 401 });
      await call('DELETE', '/v1/workspaces/{id}/members/{sub}', { path: member(user.sub), token: other.access_token, expect: 403 });
      await call('DELETE', '/v1/workspaces/{id}/members/{sub}', { path: member('no-such-sub'), token, expect: 404 });
      await call('DELETE', '/v1/workspaces/{id}/members/{sub}', { path: member(other.sub), token, expect: 204 });

      const jpeg = Buffer.from('ffd8ffc0000b080002000201011100ffd9', 'hex').toString('base64');
      const logo = ws(id, 'logo');
      await call('GET', '/v1/workspaces/{id}/logo', { path: logo, token, expect: 404 });
      await call('POST', '/v1/workspaces/{id}/logo', { path: logo, token, json: { mime: 'image/jpeg', data_base64: jpeg }, expect: 200 });
      await call('GET', '/v1/workspaces/{id}/logo', { path: logo, token, expect: 200 });
      await call('GET', '/v1/workspaces/{id}/logo', { path: logo, expect: 401 });
      await call('POST', '/v1/workspaces/{id}/logo', { path: logo, json: { mime: 'image/jpeg', data_base64: jpeg }, expect: 401 });
      await call('POST', '/v1/workspaces/{id}/logo', { path: ws('ws_demo', 'logo'), token, json: { mime: 'image/jpeg', data_base64: jpeg }, expect: 403 });
      await call('POST', '/v1/workspaces/{id}/logo', { path: ws('ws_nope', 'logo'), token, json: { mime: 'image/jpeg', data_base64: jpeg }, expect: 404 });
      await call('POST', '/v1/workspaces/{id}/logo', { path: logo, token, raw: '{}', contentType: 'text/plain', expect: 415 });
      await call('POST', '/v1/workspaces/{id}/logo', { path: logo, token, json: { mime: 'image/svg+xml', data_base64: 'PHN2Zy8+' }, expect: 422 });
      await call('DELETE', '/v1/workspaces/{id}/logo', { path: logo, token, expect: 204 });
      await call('DELETE', '/v1/workspaces/{id}/logo', { path: logo, expect: 401 });
      await call('DELETE', '/v1/workspaces/{id}/logo', { path: ws('ws_demo', 'logo'), token, expect: 403 });
      await call('DELETE', '/v1/workspaces/{id}/logo', { path: ws('ws_nope', 'logo'), token, expect: 404 });

      const invites = ws(id, 'invites');
      const link = await call('POST', '/v1/workspaces/{id}/invites', { path: invites, token, json: { email: null, role: 'viewer' }, expect: 201 });
      const named = await call('POST', '/v1/workspaces/{id}/invites', { path: invites, token, json: { email: 'named@example.com' }, expect: 201 });
      await call('POST', '/v1/workspaces/{id}/invites', { path: invites, json: {}, expect: 401 });
      await call('POST', '/v1/workspaces/{id}/invites', { path: ws('ws_demo', 'invites'), token, json: {}, expect: 403 });
      await call('POST', '/v1/workspaces/{id}/invites', { path: ws('ws_nope', 'invites'), token, json: {}, expect: 404 });
      await call('POST', '/v1/workspaces/{id}/invites', { path: invites, token, raw: '{}', contentType: 'text/plain', expect: 415 });
      await call('POST', '/v1/workspaces/{id}/invites', { path: invites, token, json: { role: 'owner' }, expect: 422 });
      await call('GET', '/v1/workspaces/{id}/invites', { path: invites, token, expect: 200 });
      await call('GET', '/v1/workspaces/{id}/invites', { path: invites, expect: 401 });
      await call('GET', '/v1/workspaces/{id}/invites', { path: ws('ws_demo', 'invites'), token, expect: 403 });
      await call('GET', '/v1/workspaces/{id}/invites', { path: ws('ws_nope', 'invites'), token, expect: 404 });
      const revoke = ws(id, 'invites', named.json.id);
      await call('DELETE', '/v1/workspaces/{id}/invites/{invite_id}', { path: revoke, expect: 401 });
      await call('DELETE', '/v1/workspaces/{id}/invites/{invite_id}', { path: ws('ws_demo', 'invites', 'inv_x'), token, expect: 403 });
      await call('DELETE', '/v1/workspaces/{id}/invites/{invite_id}', { path: revoke, token, expect: 204 });
      await call('DELETE', '/v1/workspaces/{id}/invites/{invite_id}', { path: revoke, token, expect: 404 });

      const linkToken = link.json.accept_url.split('/join/')[1];
      const invite = (t, ...more) => '/' + ['v1', 'invites', t, ...more].map(encodeURIComponent).join('/');
      await call('GET', '/v1/invites/{token}', { path: invite(linkToken), expect: 200 });
      await call('GET', '/v1/invites/{token}', { path: invite('../v1/workspaces'), expect: 404 });
      const accept = '/v1/invites/{token}/accept';
      const guest = await signIn(call, 'guest@example.com');
      await call('POST', accept, { path: invite(linkToken, 'accept'), expect: 401 });
      await call('POST', accept, { path: invite('no-such-token', 'accept'), token: guest.access_token, expect: 404 });
      await call('POST', accept, { path: invite(linkToken, 'accept'), token: guest.access_token, expect: 200 });
      const late = await signIn(call, 'late.guest@example.com');
      await call('POST', accept, { path: invite(linkToken, 'accept'), token: late.access_token, expect: 409 });
      const forNamed = await call('POST', '/v1/workspaces/{id}/invites', { path: invites, token, json: { email: 'named@example.com' }, expect: 201 });
      await call('POST', accept, { path: invite(forNamed.json.accept_url.split('/join/')[1], 'accept'), token: late.access_token, expect: 403 });
      await call('DELETE', '/v1/workspaces/{id}/members/{sub}', { path: ws('ws_demo', 'members', late.sub), token: late.access_token, expect: 204 });
      await call('POST', accept, { path: invite('demo-expired-invite', 'accept'), token: late.access_token, expect: 410 });

      await call('DELETE', '/v1/workspaces/{id}', { path: ws(id), expect: 401 });
      await call('DELETE', '/v1/workspaces/{id}', { path: ws('ws_demo'), token, expect: 403 });
      await call('DELETE', '/v1/workspaces/{id}', { path: ws(id), token: other.access_token, expect: 404 });
      await call('DELETE', '/v1/workspaces/{id}', { path: ws(id), token, expect: 204 });
    }

    // Test controls.
    await call('POST', '/_dev/faults', { json: { method: 'GET', path: '/v1/workspaces', status: 429, retry_after: '3', times: 1 }, expect: 201 });
    await call('GET', '/_dev/faults', { expect: 200 });
    await call('GET', '/v1/workspaces', { token, expect: 429 });
    await call('POST', '/_dev/faults', { json: { path: '/v1/brain/status', status: 500 }, expect: 201 });
    await call('GET', '/v1/brain/status', { token, expect: 500 });
    await call('DELETE', '/_dev/faults', { expect: 204 });
    await badBodies(call, 'POST', '/_dev/faults', {}, { path: 'no-slash', status: 1000 });
    await call('GET', '/_dev/clock', { expect: 200 });
    await call('POST', '/_dev/clock', { json: { advance_ms: 1000 }, expect: 200 });
    await badBodies(call, 'POST', '/_dev/clock', {}, { now: 'tomorrow' });
    await call('POST', '/_dev/reset', { json: { seed: 'empty' }, expect: 200 });
    await call('POST', '/_dev/reset', { expect: 200 });
    await badBodies(call, 'POST', '/_dev/reset', {}, { seed: 'full' });
    for (const [method, template] of [['GET', '/_dev/faults'], ['POST', '/_dev/faults'], ['DELETE', '/_dev/faults'],
      ['GET', '/_dev/clock'], ['POST', '/_dev/clock'], ['POST', '/_dev/reset'], ['GET', '/_dev/scenario'], ['POST', '/_dev/scenario'],
      ['GET', '/_dev/assistant'], ['POST', '/_dev/assistant'], ['POST', '/_dev/assistant/next'], ['GET', '/_dev/runs'], ['POST', '/_dev/runs'],
      ['GET', '/_dev/models'], ['POST', '/_dev/models'], ['POST', '/_dev/host-agents/redeem'],
      ['POST', '/_dev/host-agents/{id}/presence'], ['POST', '/_dev/work-sessions/{slug}/control']]) {
      await callOff(method, template, { ...(method === 'POST' ? { json: {} } : {}), expect: 404 });
    }

    // Not operations, but still problem documents.
    await call('GET', '/v1/no-such-route', { token, expect: 404 });
    await call('PUT', '/v1/health', { expect: 405 });
    await call('GET', '/_dev/no-such-control', { expect: 404 });
  } finally {
    service.child.kill('SIGTERM');
    off.child.kill('SIGTERM');
  }
}

// ---- coverage of the document -------------------------------------------------

function checkCoverage() {
  const routes = execFileSync(binary, ['--routes'], { encoding: 'utf8' }).trim().split('\n').map((l) => l.trim());
  const described = new Set(operations.map((o) => `${o.method} ${o.template}`));
  for (const r of routes) if (!described.has(r)) failures.push(`route ${r} is not described in the document`);
  for (const d of described) if (!routes.includes(d)) failures.push(`operation ${d} is described but not served`);
  for (const { method, template, op } of operations) {
    for (const status of Object.keys(op.responses ?? {})) {
      if (status === 'default' || op.responses[status]['x-devservice-unreachable']) continue;
      if (!reached.has(`${method} ${template} ${status}`)) failures.push(`${method} ${template} ${status} was never reached`);
    }
  }
}

try {
  await exercise();
  checkCoverage();
} catch (e) {
  failures.push(`contract run failed: ${e.stack ?? e}`);
}
if (failures.length) {
  console.error(`${failures.length} contract failure(s):`);
  for (const f of failures) console.error(`  - ${f}`);
  process.exit(1);
}
console.log(`contract: ${reached.size} documented answers checked, all match api/halcyr.openapi.yaml`);
