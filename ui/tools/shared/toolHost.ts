// What a tool may ask of the desktop host: the picture pipeline's relay and workspace writes, the save dialog
// and the file manager. The window that runs the tool hands it in through ToolRuntimeContext; tests hand in
// their own.
import type { ImageHostPort } from './hostPort';

export interface SaveDataUrlRequest {
  defaultFilename: string;
  dataUrl: string;
  extension: string;
  description: string;
}

export interface ToolHost {
  /** Relayed provider calls and uploads, and pictures written into the workspace. */
  images: ImageHostPort;
  /** Saves through the native save dialog; the saved path, or nothing when the user cancelled. */
  saveDataUrl(request: SaveDataUrlRequest): Promise<string | null | undefined>;
  /** True when the file manager showed the file. */
  revealPath(path: string): Promise<boolean>;
  /** Whether a host is there to reveal paths at all. */
  canReveal(): boolean;
}
