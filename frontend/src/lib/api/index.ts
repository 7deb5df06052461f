// The command module: every page reaches the back end through these functions. The generated
// functions (with the table's defaults) come first; the hand-written ones of the same name
// (conversions) win.
export * from './commands';
export {
	openProject,
	getImageBlob,
	exportEpub,
	setProjectSetting,
	setBookSetting,
	addEntityNote,
	logWritingActivity,
	createEntity,
	addStateMarkerEntityRef,
	addStateMarkerValue,
	updateStateMarkerValue,
	updateStateMarkerNote,
	updateChapterPlanningNoteStatus,
	updateEntityFreeNoteStatus,
	updateKanbanCardStatus,
	createProject,
	nameFirstBook,
	uploadImageFile
} from './wrappers';
export { customSchemeUrl, imageSrcFor, coverToObjectUrl } from './urls';
export {
	getSettings,
	saveSettings,
	getProjectsDir,
	setProjectsDir,
	getProjectOrder,
	setProjectOrder,
	listProjects
} from '$lib/settings/settings';
export type * from './records';
export type { ByteInput } from './bytes';
