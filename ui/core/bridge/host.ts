// The raw host transport. Only the bridge module imports this file; everything else calls its typed operations.
import { HOST_COMMAND_NAMES, type HostCommandArgs, type HostCommandName, type HostCommandResult } from './commands.gen';

export type HostUnlisten = () => void;

/** The object the native host injects into every window before the page's scripts run. */
export interface MerxHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<HostUnlisten>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    merxHost?: MerxHost;
  }
}

function hostObject(): MerxHost | null {
  if (typeof window === 'undefined') return null;
  const candidate = window.merxHost;
  if (!candidate || typeof candidate !== 'object') return null;
  return typeof candidate.invoke === 'function' ? candidate : null;
}

/** True when the page runs inside the desktop host (not a plain browser during development). */
export function hasHostBridge(): boolean {
  return hostObject() !== null;
}

/** True when a host is present and the command is part of the declared bridge contract. */
export function hostDeclares(command: HostCommandName): boolean {
  return hasHostBridge() && (HOST_COMMAND_NAMES as readonly string[]).includes(command);
}

/**
 * Calls a command of the contract; its arguments and answer are typed by the generated command map. A command
 * the contract does not declare is treated as without a host: it rejects before reaching the host object.
 * Otherwise rejects with the host's error string.
 */
export async function invoke<N extends HostCommandName>(
  command: N,
  args: HostCommandArgs<N>,
): Promise<HostCommandResult<N>> {
  const host = hostObject();
  if (!host || !hostDeclares(command)) throw new Error(`host bridge unavailable: ${command}`);
  return (await host.invoke(command, args)) as HostCommandResult<N>;
}

export async function listenHost(event: string, handler: (payload: unknown) => void): Promise<HostUnlisten | null> {
  const host = hostObject();
  if (!host || typeof host.listen !== 'function') return null;
  return host.listen(event, handler);
}

export async function emitHost(event: string, payload: unknown): Promise<void> {
  const host = hostObject();
  if (!host || typeof host.emit !== 'function') throw new Error(`host bridge unavailable: ${event}`);
  await host.emit(event, payload);
}

export async function emitHostTo(label: string, event: string, payload: unknown): Promise<void> {
  const host = hostObject();
  if (!host || typeof host.emitTo !== 'function') throw new Error(`host bridge unavailable: ${event}`);
  await host.emitTo(label, event, payload);
}
