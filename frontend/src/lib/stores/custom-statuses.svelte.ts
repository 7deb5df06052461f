// A project's custom card statuses, kept in one project setting. Each change is stored at once;
// a failed store is logged and the list on the page stays as changed. Pages that offer card
// statuses each make one for their own setting key.
import { getProjectSetting, setProjectSetting } from '$lib/api';
import {
	checkNewStatus,
	parseStatusList,
	writeStatusList,
	type CustomStatus
} from '$lib/planning/statuses';

export class CustomStatusStore {
	list = $state<CustomStatus[]>([]);

	/** `key` is the project setting; `logPrefix` opens the console line of a failed store. */
	constructor(
		private readonly key: string,
		private readonly logPrefix: string
	) {}

	/** Reads the stored list; a failed read leaves it empty. */
	async load(): Promise<void> {
		try {
			this.list = parseStatusList(await getProjectSetting(this.key));
		} catch {
			this.list = [];
		}
	}

	/** Adds a status; answers the message to show when the name is refused, else null. */
	/** The stored list, for a page that keeps it only when its other loads succeed too. */
	async read(): Promise<CustomStatus[]> {
		return parseStatusList(await getProjectSetting(this.key));
	}

	add(typedName: string, color: string): string | null {
		const check = checkNewStatus(typedName, this.list);
		if (!check.ok) {
			return check.message;
		}
		this.list.push({ name: check.name, color });
		void this.persist();
		return null;
	}

	remove(name: string): void {
		this.list = this.list.filter((s) => s.name !== name);
		void this.persist();
	}

	private async persist(): Promise<void> {
		try {
			await setProjectSetting(this.key, writeStatusList(this.list));
		} catch (err) {
			console.error(this.logPrefix, err);
		}
	}
}
