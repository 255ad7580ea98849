// Types of the loopback fake provider, for the interface tests that use it.
/** A JSON request body as the fake parsed it. */
export interface FakeJson {
  model?: string;
  messages?: { role: string; content: string }[];
  [member: string]: unknown;
}

export interface FakeRequest {
  at: number;
  method: string;
  url: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string | string[] | undefined>;
  authorization: string;
  key: string;
  contentType: string;
  bodyBytes: number;
  body: string | undefined;
  json: FakeJson | undefined;
}

export interface FakeProfile {
  models?: string[];
  modelsBody?: string;
  chat?: (body: FakeJson, request: FakeRequest) => unknown;
  stream?: boolean;
  unavailableModels?: string[];
  imageMode?: 'async' | 'immediate';
  pollsUntilDone?: number;
  imagesPerTask?: number;
  failTask?: string;
  taskLatencyMs?: number;
}

export interface FakeFault {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  message?: string;
  type?: string;
  errorCode?: string;
  code?: number;
  delayMs?: number;
  malformed?: boolean;
  cut?: boolean;
  times?: number;
}

export interface FakeProvider {
  port: number;
  origin: string;
  baseURL: string;
  requests: FakeRequest[];
  addProvider(apiKey: string, profile?: FakeProfile): void;
  fail(match: { key?: string; method?: string; path?: string | RegExp; model?: string }, fault: FakeFault): void;
  clearFaults(): void;
  requestsFor(apiKey: string, path?: string): FakeRequest[];
  close(): Promise<void>;
}

export const TINY_PNG: Uint8Array;
export function startFakeProvider(): Promise<FakeProvider>;
