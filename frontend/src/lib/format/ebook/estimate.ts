// How large the exported EPUB will roughly be at a compression level, without building it: the
// chapters' and pages' HTML deflated with their per-document costs, each referenced stored image and the cover as
// the level would shrink them, and the archive's fixed overhead.
import * as api from '$lib/api';
import { imageSrcFor } from '$lib/api/urls';
import { chapterToHtml, type BodyChapter } from './chapter';
import { pageToHtml, type EbookPageSource } from './pages';

export interface LevelParams {
	maxSide: number;
	bytesPerPixel: number;
	fallback: number;
}

export const LEVELS: Record<string, LevelParams> = {
	none: { maxSide: Infinity, bytesPerPixel: Infinity, fallback: 1 },
	minor: { maxSide: 2500, bytesPerPixel: 0.5, fallback: 0.75 },
	balanced: { maxSide: 2000, bytesPerPixel: 0.35, fallback: 0.5 },
	compact: { maxSide: 1500, bytesPerPixel: 0.18, fallback: 0.25 }
};

// Measured on whole novels exported by the back end (three to sixty-one chapters, within 1% of the
// written file): each chapter or page costs its HTML deflated as the archive deflates it, plus its
// XHTML wrapper, its two archive headers and its lines in the package, the contents and the NCX;
// the archive's fixed files come on top. A flat ratio of characters underestimated long books by a
// third, as the per-document costs grow with the number of chapters.
export const DOCUMENT_BYTES = 550;
export const OVERHEAD_BYTES = 2_800;
/** Compressed bytes per character where the page has no deflate of its own. */
export const FALLBACK_TEXT_RATIO = 0.43;

/** The bytes of `text` in UTF-8 once deflated, as the archive stores a document. */
export async function deflatedBytes(text: string): Promise<number> {
	if (typeof CompressionStream === 'undefined' || typeof Response === 'undefined') {
		return Math.ceil(text.length * FALLBACK_TEXT_RATIO);
	}
	const body = new Response(text).body;
	if (!body) {
		return Math.ceil(text.length * FALLBACK_TEXT_RATIO);
	}
	const deflated = body.pipeThrough(new CompressionStream('deflate-raw'));
	return (await new Response(deflated).arrayBuffer()).byteLength;
}

export interface SizeEstimate {
	total: number;
	breakdown: { cover: number; images: number; text: number; overhead: number };
	imageCount: number;
	rawImagesBytes: number;
	rawCoverBytes: number;
	compressionLevel: string;
}

export interface MeasuredImage {
	bytes: number;
	width: number;
	height: number;
}

/** An image's estimated bytes once the level has shrunk and re-encoded it. */
export function estimateImageBytes(img: MeasuredImage, level: string): number {
	const p = LEVELS[level] ?? LEVELS.none;
	if (level === 'none' || !LEVELS[level] || img.width === 0 || img.height === 0) {
		return Math.ceil(img.bytes * p.fallback);
	}
	const side = Math.max(img.width, img.height);
	const scale = side > p.maxSide ? p.maxSide / side : 1;
	const pixels = img.width * img.height * scale * scale;
	const bpp = Math.min(img.bytes / (img.width * img.height), p.bytesPerPixel);
	return Math.ceil(pixels * bpp);
}

// A stored image in any form the export rewrites: the image scheme with or without "localhost/",
// or its http(s) host form, with an optional version segment.
const IMG_SRC =
	/<img\b[^>]*?\ssrc="(?:tlw-image:\/\/(?:localhost\/)?|https?:\/\/tlw-image\.localhost\/)(?:v\d+\/)?(\d+)"/gi;

/** The distinct stored image ids the HTML's `img` tags reference. */
export function referencedImageIds(html: string, into = new Set<number>()): Set<number> {
	for (const m of html.matchAll(IMG_SRC)) {
		into.add(Number(m[1]));
	}
	return into;
}

/**
 * The pixel size of an image as the page reads it; 0 × 0 when it does not load. An image element
 * knows its size once loaded without decoding the picture, which it leaves until it is drawn.
 */
export async function decodedSize(blob: Blob): Promise<{ width: number; height: number }> {
	const url = URL.createObjectURL(blob);
	try {
		const img = new Image();
		await new Promise<void>((resolve, reject) => {
			img.onload = () => resolve();
			img.onerror = () => reject(new Error('not an image'));
			img.src = url;
		});
		return { width: img.naturalWidth, height: img.naturalHeight };
	} catch {
		return { width: 0, height: 0 };
	} finally {
		URL.revokeObjectURL(url);
	}
}

export type Measure = typeof decodedSize;

/**
 * A stored image's bytes through the image scheme the editor shows them with: the page receives
 * them as they are, where a command's reply would carry them as a JSON array of numbers.
 */
export async function readStoredImage(id: number): Promise<Blob | null> {
	const reply = await fetch(imageSrcFor(id) as string);
	if (!reply.ok) {
		throw new Error(`image ${id}: ${reply.status}`);
	}
	return reply.blob();
}

export type ImageReader = typeof readStoredImage;

async function measured(blob: Blob | null, measure: Measure): Promise<MeasuredImage | null> {
	if (!blob) {
		return null;
	}
	return { bytes: blob.size, ...(await measure(blob)) };
}

function coverBlob(cover: { data?: ArrayLike<number>; mime_type?: string } | null): Blob | null {
	if (!cover || !cover.data) {
		return null;
	}
	const data = cover.data instanceof Uint8Array ? cover.data : Uint8Array.from(cover.data);
	return new Blob([data as BlobPart], { type: cover.mime_type || 'image/png' });
}

// Images read and decoded at once: enough to overlap reading with decoding, few enough not to hold
// many decoded photos in memory together.
const READ_AT_ONCE = 4;

/**
 * Measured stored images by id, kept by the caller while its page lives. A stored image's bytes
 * never change under its id (a row per distinct picture, found by its hash, and ids are never
 * reused), so a changed picture is another id and is read afresh; the map belongs to one project.
 */
export type ImageSizes = Map<number, MeasuredImage>;

export async function estimateSize(
	chapters: BodyChapter[],
	pages: EbookPageSource[],
	level: string,
	measure: Measure = decodedSize,
	sizes: ImageSizes = new Map(),
	read: ImageReader = readStoredImage
): Promise<SizeEstimate> {
	let text = 0;
	const ids = new Set<number>();
	for (const html of [...chapters.map(chapterToHtml), ...pages.map(pageToHtml)]) {
		text += (await deflatedBytes(html)) + DOCUMENT_BYTES;
		referencedImageIds(html, ids);
	}
	const pending = [...ids].filter((id) => !sizes.has(id));
	const next = async (): Promise<void> => {
		for (let id = pending.shift(); id !== undefined; id = pending.shift()) {
			try {
				const img = await measured(await read(id), measure);
				if (img) {
					sizes.set(id, img);
				}
			} catch {
				// An unreadable image is left out of the estimate.
			}
		}
	};
	await Promise.all(Array.from({ length: READ_AT_ONCE }, next));
	let images = 0;
	let rawImages = 0;
	for (const id of ids) {
		const img = sizes.get(id);
		if (img) {
			images += estimateImageBytes(img, level);
			rawImages += img.bytes;
		}
	}
	let cover = 0;
	let rawCover = 0;
	try {
		const c = await measured(coverBlob(await api.getBookCover()), measure);
		if (c) {
			cover = estimateImageBytes(c, level);
			rawCover = c.bytes;
		}
	} catch (err) {
		console.warn('[format] estimateExportSize: cover read failed', err);
	}
	return {
		total: cover + images + text + OVERHEAD_BYTES,
		breakdown: { cover, images, text, overhead: OVERHEAD_BYTES },
		imageCount: ids.size,
		rawImagesBytes: rawImages,
		rawCoverBytes: rawCover,
		compressionLevel: level
	};
}

/** A byte count for people: "0 B", "5.0 B", "1.5 KB", "12 KB", "1.0 MB". */
export function formatByteSize(bytes: number | null | undefined): string {
	if (!bytes) {
		return '0 B';
	}
	const units = ['B', 'KB', 'MB', 'GB'];
	let value = bytes;
	let u = 0;
	while (value >= 1024 && u < units.length - 1) {
		value /= 1024;
		u += 1;
	}
	return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${units[u]}`;
}
