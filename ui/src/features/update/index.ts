// The update check, the update dialog and the built-in downloader.
export { UpdateCenter } from './components/update-center';
