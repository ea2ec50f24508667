import { startConsole } from './console/startConsole';

startConsole();
