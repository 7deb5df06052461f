// Addresses under the custom URL schemes ("tlw-image" for stored images, "tlw" for preview pages),
// and displayable addresses of cover bytes.
import type { BookCoverData } from './records';

/** True when the web view maps custom schemes to http hosts (its user agent names such a system). */
export function hostFormFor(userAgent: string | undefined): boolean {
	const ua = (userAgent ?? '').toLowerCase();
	return ua.includes('windows') || ua.includes('android');
}

const hostForm = hostFormFor(typeof navigator === 'undefined' ? undefined : navigator.userAgent);

/** Address of `path` (starting with "/") under `scheme`. */
export function customSchemeUrl(scheme: string, path: string, httpForm = hostForm): string {
	return httpForm ? `http://${scheme}.localhost${path}` : `${scheme}://localhost${path}`;
}

/** Address of a stored image, or null without an id. */
export function imageSrcFor(id: number | null | undefined): string | null {
	if (id === null || id === undefined) {
		return null;
	}
	return customSchemeUrl('tlw-image', `/v1/${id}`);
}

/** A new blob address for a cover's bytes, or null without bytes; the caller revokes it. */
export function coverToObjectUrl(cover: Partial<BookCoverData> | null | undefined): string | null {
	if (!cover || !cover.data || cover.data.length === 0) {
		return null;
	}
	const blob = new Blob([Uint8Array.from(cover.data)], { type: cover.mime_type || 'image/jpeg' });
	return URL.createObjectURL(blob);
}
