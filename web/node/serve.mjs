// Serves a folder (the built page) on this machine alone, at http://127.0.0.1:PORT/, as any
// static web server would: files as they are, with their types; nothing else.
//
//   node web/node/serve.mjs FOLDER [PORT]

import { serve } from './server.mjs';

const [folder = '.', port = '8000'] = process.argv.slice(2);
const { origin } = await serve(folder, { port });
console.log(`the page: ${origin}/`);
