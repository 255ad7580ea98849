// Taking reference pictures in for a picture tool: the hidden file input, drops, the gallery picker, and the
// loop that reads each offered picture, saves it into the workspace and hands the kept ones to the tool.
// What is kept, how much room there is and where a picture goes (a list, a named field, a table cell) is the
// tool's; refusals and failures are reported through the tool's notice and log.
import { useRef, useState, type ChangeEvent, type DragEvent, type RefObject } from 'react';
import type { AssetRecord } from '../../runtime/records';
import { normalizeAppError } from '../../core/errors';
import { createToolLogEntry } from '../../providers/routing';
import { takeInReferenceFile } from './intake';
import type { ReferenceImage } from './pipeline';
import type { ToolRuntimeContext } from './toolRuntimeContext';

export const NOT_A_PICTURE = '仅支持上传图片文件。';

type Level = 'info' | 'warning' | 'error';

/** The files of one intake: everything offered, those that look like pictures, those the tool chose. */
export interface IntakeBatch<Target> {
  target: Target;
  offered: File[];
  pictures: File[];
  chosen: File[];
}

export interface ReferenceIntakeOptions<Target> {
  context: Pick<ToolRuntimeContext, 'host' | 'log'>;
  toolId: string;
  toolName: string;
  /** Prefix of the intake's log events, e.g. `marketing_image`. */
  eventPrefix: string;
  /** The view's name; a failed read is logged from `<source>.handleFiles`. */
  source: string;
  /** Shown when reading or saving a picture failed without a message of its own. */
  readFailure: string;
  /** Log message of an intake that held no picture. */
  noPictureMessage: string;
  /** Notice of an intake that held no picture; by default NOT_A_PICTURE. */
  noPictureNotice?: (offered: File[]) => string;
  notify: (text: string) => void;
  /** The tool's own log: the entries carry its metadata. */
  log: (event: string, message: string, level?: Level) => void;
  /** Where a file picked without a field asking for it goes; nothing for tools whose fields always ask. */
  defaultTarget?: Target;
  /** Answers true when the intake is refused before anything is looked at (the tool reports why). */
  refuse?: (target: Target) => boolean;
  /** The pictures worth reading, or nothing when the tool refused them (and reported why). */
  choose?: (pictures: File[], target: Target) => File[] | undefined;
  /** How many pictures the target still takes; a single field takes 1 and replaces its picture. */
  room: (target: Target) => number;
  /** Hands the pictures read and saved to the tool. */
  accept: (taken: ReferenceImage[], batch: IntakeBatch<Target>) => void;
  /** Hands gallery assets chosen for a target to the tool. */
  importAssets: (assets: AssetRecord[], target: Target) => void;
}

/** Keep `fileInput` apart from the rest (`const { fileInput, ...intake } = useReferenceIntake(…)`): the rest is
 * state and handlers a view may read while rendering, the ref is only handed to the input. */
export interface ReferenceIntake<Target> {
  fileInput: RefObject<HTMLInputElement | null>;
  /** Opens the file chooser for a target. */
  chooseFile: (target: Target) => void;
  /** The hidden input's change handler. */
  onPick: (event: ChangeEvent<HTMLInputElement>) => void;
  /** A drop handler taking the dropped files into a target. */
  dropOn: (target: Target) => (event: DragEvent<HTMLElement>) => void;
  /** Lets a drag hover over a drop target. */
  allowDrop: (event: DragEvent<HTMLElement>) => void;
  /** Takes offered files (dropped, picked or pasted) into a target. */
  takeFiles: (files: File[], target: Target) => Promise<void>;
  /** The target the gallery picker is open for, or null when it is closed. */
  galleryTarget: Target | null;
  openGallery: (target: Target) => void;
  closeGallery: () => void;
  /** The picker's import handler: closes it and hands the assets over for its target. */
  importGallery: (assets: AssetRecord[]) => void;
}

/** Whether a file may be a picture: an empty type is let through, the bytes decide later. */
export const looksLikePicture = (file: File): boolean => file.type === '' || file.type.startsWith('image/');

export function useReferenceIntake<Target>(options: ReferenceIntakeOptions<Target>): ReferenceIntake<Target> {
  const fileInput = useRef<HTMLInputElement>(null);
  const pickTarget = useRef<Target | null>(null);
  const [galleryTarget, setGalleryTarget] = useState<Target | null>(null);
  const { context, notify, log } = options;

  const readFailed = (error: unknown) => {
    const message = normalizeAppError(error, { category: 'storage', fallbackMessage: options.readFailure }).userMessage;
    notify(message);
    context.log([
      createToolLogEntry({
        toolId: options.toolId,
        toolName: options.toolName,
        level: 'error',
        category: 'storage',
        event: `${options.eventPrefix}.reference_failed`,
        message,
        source: `${options.source}.handleFiles`,
      }),
    ]);
  };

  const takeFiles = async (offered: File[], target: Target) => {
    if (options.refuse?.(target)) return;
    const pictures = offered.filter(looksLikePicture);
    if (pictures.length === 0) {
      notify(options.noPictureNotice ? options.noPictureNotice(offered) : NOT_A_PICTURE);
      log(`${options.eventPrefix}.reference_upload_skipped`, options.noPictureMessage, 'warning');
      return;
    }
    const chosen = options.choose ? options.choose(pictures, target) : pictures;
    if (!chosen) return;
    const taken: ReferenceImage[] = [];
    // One picture at a time: a refused one is reported and skipped, a failed read stops the intake.
    for (const file of chosen.slice(0, Math.max(0, options.room(target)))) {
      try {
        const result = await takeInReferenceFile(context.host.images, file);
        if (!result.ok) {
          notify(result.message);
          continue;
        }
        taken.push({ ...result.reference, previewUrl: URL.createObjectURL(file) });
      } catch (error) {
        readFailed(error);
        return;
      }
    }
    if (taken.length > 0) options.accept(taken, { target, offered, pictures, chosen });
  };

  const chooseFile = (target: Target) => {
    pickTarget.current = target;
    fileInput.current?.click();
  };
  const onPick = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    const target = pickTarget.current ?? options.defaultTarget;
    if (target !== undefined && target !== null) void takeFiles(files, target);
  };
  const dropOn = (target: Target) => (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    void takeFiles(Array.from(event.dataTransfer.files), target);
  };
  const importGallery = (assets: AssetRecord[]) => {
    const target = galleryTarget;
    setGalleryTarget(null);
    if (target !== null) options.importAssets(assets, target);
  };

  return {
    fileInput,
    chooseFile,
    onPick,
    dropOn,
    allowDrop: (event) => event.preventDefault(),
    takeFiles,
    galleryTarget,
    openGallery: (target) => setGalleryTarget(target),
    closeGallery: () => setGalleryTarget(null),
    importGallery,
  };
}
